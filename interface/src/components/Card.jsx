/** A card of the Settings and About pages; with an icon its heading stands in a row after it. */
export function Card({ icon: Icon, title, roomy = false, children }) {
  const heading = title && <h2 class="text-sm font-medium text-vault-100">{title}</h2>;
  return (
    <section class={`bg-vault-900/50 border border-vault-800/40 rounded-xl ${roomy ? 'p-6' : 'p-5'}`}>
      {Icon ? (
        <div class="flex items-center gap-3 mb-3">
          <Icon size={18} class="text-accent shrink-0" aria-hidden="true" />
          {heading}
        </div>
      ) : (
        heading && <div class="mb-3">{heading}</div>
      )}
      {children}
    </section>
  );
}
