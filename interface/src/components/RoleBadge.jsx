import { roles } from '../lib/roles.js';

const sizes = {
  sm: { box: 'text-xs px-2 py-0.5 gap-1', icon: 12 },
  md: { box: 'text-sm px-3 py-1 gap-1.5', icon: 14 },
};

export function RoleBadge({ role, size = 'md' }) {
  const known = roles[role];
  const { box, icon } = sizes[size] ?? sizes.md;
  const Icon = known?.icon;
  return (
    <span
      class={`inline-flex items-center rounded-full border font-medium whitespace-nowrap ${box} ${
        known?.badgeClass ?? 'text-vault-300 bg-vault-600/20 border-vault-500/30'
      }`}
    >
      {Icon && <Icon size={icon} aria-hidden="true" />}
      {known?.label ?? role}
    </span>
  );
}
