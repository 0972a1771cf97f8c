import { ChevronDown } from 'lucide-preact';

/**
 * A select drawn by the page, not by the toolkit, so that it takes the interface's colours
 * in both themes; `class` sizes and colours the field, the arrow stands at its right.
 */
export function Select({ class: look, wide = false, children, ...props }) {
  return (
    <div class={`relative ${wide ? 'w-full' : 'inline-block'}`}>
      <select {...props} class={`${look} appearance-none pr-9 cursor-pointer`}>
        {children}
      </select>
      <ChevronDown
        size={16}
        class="absolute right-3 top-1/2 -translate-y-1/2 text-vault-400 pointer-events-none"
        aria-hidden="true"
      />
    </div>
  );
}
