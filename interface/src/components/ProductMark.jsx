import { ShieldCheck } from 'lucide-preact';

const sizes = {
  sm: { box: 'size-8 rounded-lg', icon: 18 },
  lg: { box: 'size-16 rounded-2xl shadow-lg shadow-accent/25', icon: 28 },
};

export function ProductMark({ size = 'sm' }) {
  const { box, icon } = sizes[size];
  return (
    <div
      class={`flex items-center justify-center shrink-0 bg-linear-to-br from-accent to-accent-dark text-vault-950 ${box}`}
    >
      <ShieldCheck size={icon} aria-hidden="true" />
    </div>
  );
}
