import { AlertCircle, Check } from 'lucide-preact';

export function ErrorLine({ children, mono = false }) {
  return (
    <div
      role="alert"
      class={`flex items-start gap-2 text-sm text-danger bg-danger/10 border border-danger/20 rounded-lg px-3 py-2 break-words${
        mono ? ' font-mono text-xs' : ''
      }`}
    >
      <AlertCircle size={16} class="shrink-0" aria-hidden="true" />
      <span class="min-w-0">{children}</span>
    </div>
  );
}

export function NoticeLine({ children }) {
  return (
    <div
      role="status"
      title={children}
      class="flex items-center gap-2 text-sm text-success bg-success/10 border border-success/20 rounded-lg px-3 py-2 animate-fade-in"
    >
      <Check size={16} class="shrink-0" aria-hidden="true" />
      <span class="min-w-0 truncate font-mono text-xs">{children}</span>
    </div>
  );
}
