import { LoaderCircle, UserPlus } from 'lucide-preact';
import { useEffect, useRef } from 'preact/hooks';
import { Field } from '../../components/Field.jsx';
import { PassphraseField } from '../../components/PassphraseField.jsx';
import { Select } from '../../components/Select.jsx';
import { accentButtonClass, fieldClass, neutralButtonClass } from '../../components/ui.js';
import { onEnter } from '../../lib/keys.js';
import { passphraseHint } from '../../lib/passphrase.js';
import { roleChoices } from './userForm.js';

/** The Users page's add form; the page's hook holds its fields. */
export function NewUserForm({ fields, setters, shown, toggleShown, adding, secretRef, add, close }) {
  // The user name takes the focus as the form opens; Enter in the last field adds the user.
  const nameInput = useRef(null);
  useEffect(() => nameInput.current?.focus(), []);
  const secret = (index, name, placeholder, id, more) => (
    <PassphraseField
      id={id}
      inputRef={secretRef(index)}
      shown={shown}
      autocomplete="new-password"
      placeholder={placeholder}
      value={fields[name]}
      onText={setters[name]}
      {...more}
    />
  );

  return (
    <section class="p-5 bg-vault-900/50 border border-vault-800/40 rounded-xl animate-slide-up">
      <h2 class="text-sm font-medium text-vault-100 mb-4">New User</h2>
      <div class="grid grid-cols-2 gap-4">
        <Field id="new-username" label="Username">
          <input
            id="new-username"
            ref={nameInput}
            type="text"
            class={fieldClass}
            placeholder="e.g. sarah"
            spellcheck={false}
            autocomplete="off"
            value={fields.username}
            onInput={(event) => setters.username(event.currentTarget.value)}
          />
        </Field>
        <Field id="new-role" label="Role">
          <Select
            id="new-role"
            wide
            class={fieldClass}
            value={fields.role}
            onChange={(event) => setters.role(event.currentTarget.value)}
          >
            {roleChoices.map(([value, text]) => (
              <option key={value} value={value}>
                {text}
              </option>
            ))}
          </Select>
        </Field>
        <Field id="new-passphrase" label="Passphrase">
          {secret(0, 'passphrase', passphraseHint, 'new-passphrase', { onToggleShown: toggleShown })}
        </Field>
        <Field id="new-confirmation" label="Confirm Passphrase">
          {secret(1, 'confirmation', 'Confirm', 'new-confirmation', { onKeyDown: onEnter(() => !adding && add()) })}
        </Field>
      </div>
      <div class="flex justify-end gap-3 mt-5">
        <button type="button" onClick={close} class={neutralButtonClass}>
          Cancel
        </button>
        <button type="button" onClick={add} disabled={adding} class={`${accentButtonClass} disabled:cursor-wait`}>
          {adding ? (
            <LoaderCircle size={16} class="animate-spin" aria-hidden="true" />
          ) : (
            <UserPlus size={16} aria-hidden="true" />
          )}
          Add User
        </button>
      </div>
    </section>
  );
}
