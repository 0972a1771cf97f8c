import { CodeXml, Eye, PenLine, Shield } from 'lucide-preact';

// Role words as the back end writes them, with their labels, icons and badge colours.
export const roles = Object.freeze({
  admin: { label: 'Admin', icon: Shield, badgeClass: 'text-amber bg-amber/10 border-amber/30' },
  editor: { label: 'Editor', icon: PenLine, badgeClass: 'text-blue bg-blue/10 border-blue/30' },
  viewer: { label: 'Viewer', icon: Eye, badgeClass: 'text-emerald bg-emerald/10 border-emerald/30' },
  developer: { label: 'Developer', icon: CodeXml, badgeClass: 'text-purple bg-purple/10 border-purple/30' },
});

export const canWrite = (role) => role === 'admin' || role === 'editor';

export const isAdmin = (role) => role === 'admin';
