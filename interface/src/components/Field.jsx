import { labelClass } from './ui.js';

/** A form field under its label. */
export function Field({ id, label, children }) {
  return (
    <div>
      <label for={id} class={labelClass}>
        {label}
      </label>
      {children}
    </div>
  );
}
