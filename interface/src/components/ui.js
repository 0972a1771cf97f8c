// Shared class lists of the recurring controls.

export const fieldClass =
  'w-full bg-vault-950 border border-vault-700 rounded-lg px-3 py-2.5 text-sm text-vault-100 outline-none transition-colors focus:border-accent/50';

export const labelClass = 'block text-xs font-medium text-vault-300 mb-1.5';

const buttonShape =
  'inline-flex items-center justify-center gap-2 rounded-lg px-4 py-2.5 text-sm font-medium border transition-all';

export const accentButtonClass = `${buttonShape} bg-accent/10 border-accent/30 text-accent hover:bg-accent/20`;

export const neutralButtonClass = `${buttonShape} bg-vault-800 border-vault-700 text-vault-200 hover:bg-vault-700`;

// As high as a field beside it, and as wide as high.
export const squareButtonClass =
  'inline-flex items-center justify-center shrink-0 size-[42px] rounded-lg border transition-all bg-vault-800 border-vault-700 text-vault-200 hover:bg-vault-700';

export function primaryButtonClass(busy) {
  return `${buttonShape} w-full border-transparent ${
    busy
      ? 'bg-vault-700 text-vault-400 cursor-wait'
      : 'bg-linear-to-r from-accent to-accent-dark text-vault-950 hover:shadow-lg hover:shadow-accent/20 active:scale-[0.99]'
  }`;
}

export const textButtonClass =
  'inline-flex items-center gap-1 text-xs font-medium text-vault-400 hover:text-accent-light transition-colors';
