import { useEffect, useRef } from 'preact/hooks';

const contentWidths = {
  '64rem': 'max-w-5xl',
  '56rem': 'max-w-4xl',
  '48rem': 'max-w-3xl',
  '42rem': 'max-w-2xl',
};

/**
 * The layout every unlocked page repeats: a sticky drag-region header and its content.
 * With `fill` the content is a column as tall as the window leaves it, for a page whose
 * one scroll area is inside it; the frame scrolls only what cannot fit even so.
 * A move to the page puts the focus on its heading; a page that focuses a field of its own
 * as it opens does so after this.
 */
export function PageFrame({ title, actions, maxWidth, fill = false, children }) {
  const width = contentWidths[maxWidth];
  if (!width) throw new Error(`PageFrame: no content width ${maxWidth}`);
  const heading = useRef(null);
  useEffect(() => heading.current?.focus({ preventScroll: true }), []);
  return (
    <div class={`flex-1 min-w-0 h-full overflow-y-auto${fill ? ' flex flex-col' : ''}`}>
      <header
        data-window-drag
        class="sticky top-0 z-10 h-14 px-6 flex items-center justify-between gap-4 border-b border-vault-800/40 bg-vault-950/90 backdrop-blur-[4px]"
      >
        <h1 ref={heading} tabIndex={-1} class="text-lg font-semibold text-vault-100 truncate outline-none">
          {title}
        </h1>
        {actions && <div class="flex items-center gap-3">{actions}</div>}
      </header>
      <div class={`p-6 ${width}${fill ? ' flex-1 min-h-0 flex flex-col' : ''}`}>{children}</div>
    </div>
  );
}
