import { Check, CircleAlert } from 'lucide-preact';

const tones = {
  error: { icon: CircleAlert, box: 'text-danger bg-danger/10 border-danger/20', role: 'alert' },
  success: { icon: Check, box: 'text-success bg-success/10 border-success/20', role: 'status' },
};

/** A red error box or a green success notice, each with its icon. */
export function Notice({ tone, children }) {
  const { icon: Icon, box, role } = tones[tone];
  return (
    <div
      role={role}
      class={`flex items-start gap-2 text-sm border rounded-lg px-3 py-2.5 break-words animate-fade-in ${box}`}
    >
      <Icon size={16} class="shrink-0 mt-0.5" aria-hidden="true" />
      <span class="min-w-0">{children}</span>
    </div>
  );
}
