import { FolderKey, LayoutDashboard, Search, Upload, Users } from 'lucide-preact';
import { canWrite, isAdmin } from '../lib/roles.js';

export const navigation = Object.freeze([
  { path: '/dashboard', label: 'Dashboard', icon: LayoutDashboard },
  { path: '/configs', label: 'Configs', icon: FolderKey },
  { path: '/search', label: 'Search', icon: Search },
  { path: '/import', label: 'Import', icon: Upload, writeOnly: true },
  { path: '/users', label: 'Users', icon: Users, adminOnly: true },
]);

export function navigationFor(role) {
  return navigation.filter((item) => (!item.adminOnly || isAdmin(role)) && (!item.writeOnly || canWrite(role)));
}
