import { Eye, EyeOff } from 'lucide-preact';
import { fieldClass } from './ui.js';

/**
 * A passphrase input, hidden unless `shown`; with `onToggleShown` it carries the button
 * that shows and hides it (and every field that follows `shown`).
 */
export function PassphraseField({ id, inputRef, shown, onToggleShown, value, onText, ...input }) {
  const field = (
    <input
      id={id}
      ref={inputRef}
      type={shown ? 'text' : 'password'}
      class={`${fieldClass}${onToggleShown ? ' pr-10' : ''}`}
      value={value}
      onInput={(event) => onText(event.currentTarget.value)}
      {...input}
    />
  );
  if (!onToggleShown) return field;
  const label = shown ? 'Hide passphrase' : 'Show passphrase';
  return (
    <div class="relative">
      {field}
      <button
        type="button"
        onClick={onToggleShown}
        aria-label={label}
        title={label}
        class="absolute right-2 top-1/2 -translate-y-1/2 p-1 rounded text-vault-400 hover:text-vault-100 transition-colors"
      >
        {shown ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
      </button>
    </div>
  );
}
