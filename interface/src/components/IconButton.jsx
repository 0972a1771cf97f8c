/**
 * A small tool button: its icon (`iconClass` colours it) and, when given, a short label
 * after it. Other attributes (title, aria-label, disabled) go to the button as they are.
 */
export function IconButton({ icon: Icon, iconClass, class: extra, children, ...button }) {
  return (
    <button
      type="button"
      class={`inline-flex items-center justify-center gap-1.5 h-8 px-2 rounded-lg border border-vault-700 bg-vault-800 text-xs font-medium text-vault-200 transition-colors hover:bg-vault-700 disabled:opacity-50 disabled:cursor-not-allowed${
        extra ? ` ${extra}` : ''
      }`}
      {...button}
    >
      <Icon size={14} class={iconClass} aria-hidden="true" />
      {children}
    </button>
  );
}
