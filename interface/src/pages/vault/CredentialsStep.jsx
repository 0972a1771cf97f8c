import { X } from 'lucide-preact';
import { useEffect, useRef } from 'preact/hooks';
import { ErrorBox } from '../../components/ErrorBox.jsx';
import { PassphraseField } from '../../components/PassphraseField.jsx';
import { PathText } from '../../components/PathText.jsx';
import { onEnter } from '../../lib/keys.js';
import { MIN_PASSPHRASE_LENGTH } from '../../lib/passphrase.js';
import {
  fieldClass,
  labelClass,
  neutralButtonClass,
  primaryButtonClass,
  textButtonClass,
} from '../../components/ui.js';
import { membersRepairNote } from './useVaultSteps.js';

const texts = {
  unlock: {
    heading: 'Unlock Vault',
    passphrasePlaceholder: 'Enter your passphrase',
    submit: 'Unlock',
  },
  create: {
    heading: 'Create New Vault',
    passphrasePlaceholder: `Set a strong passphrase (min ${MIN_PASSPHRASE_LENGTH} chars)`,
    submit: 'Create Vault',
  },
};

const focusById = (id) => () => document.getElementById(id)?.focus();

/** The unlock and create steps: user name, passphrase and, for a new vault, its confirmation. */
export function CredentialsStep({
  mode,
  path,
  canForget,
  fields,
  setters,
  showPassphrase,
  onToggleShow,
  error,
  busy,
  refusals,
  offersRepair,
  actions,
}) {
  const text = texts[mode];
  const usernameInput = useRef(null);
  const passphraseInput = useRef(null);

  // An empty user name takes the focus; with one filled in, the unlock step goes
  // straight to the passphrase.
  // The name as the step was drawn decides: the effect may run after typing has begun in
  // the name field, and must not move the focus away from it then.
  const hadName = Boolean(fields.username);
  useEffect(() => {
    if (!hadName) usernameInput.current?.focus();
    else if (mode === 'unlock') passphraseInput.current?.focus();
    // Only a change of step moves the focus.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [mode]);

  // After a refused unlock the passphrase is selected, so that the next try replaces it.
  useEffect(() => {
    if (refusals === 0) return;
    passphraseInput.current?.focus();
    passphraseInput.current?.select();
  }, [refusals]);

  const bind = (name) => ({
    value: fields[name],
    onInput: (event) => setters[name](event.currentTarget.value),
  });

  return (
    <div class="flex flex-col gap-4">
      <div class="flex items-center justify-between gap-3">
        <h2 class="text-lg font-semibold text-vault-100">{text.heading}</h2>
        <button type="button" onClick={actions.back} class={textButtonClass}>
          Back
        </button>
      </div>

      <div class="flex items-center justify-between gap-3 -mt-2">
        <PathText path={path} class="min-w-0 flex-1 font-mono text-xs text-vault-400" />
        {canForget && (
          <button
            type="button"
            onClick={actions.differentVault}
            title="Forget this vault and pick a different one"
            class={`${textButtonClass} shrink-0`}
          >
            <X size={12} aria-hidden="true" />
            Different vault
          </button>
        )}
      </div>

      <div>
        <label for="username-input" class={labelClass}>
          Username
        </label>
        <input
          id="username-input"
          ref={usernameInput}
          type="text"
          class={fieldClass}
          placeholder="Enter your username"
          autocomplete="username"
          spellcheck={false}
          onKeyDown={onEnter(focusById('passphrase-input'))}
          {...bind('username')}
        />
      </div>

      <div>
        <label for="passphrase-input" class={labelClass}>
          Passphrase
        </label>
        <PassphraseField
          id="passphrase-input"
          inputRef={passphraseInput}
          shown={showPassphrase}
          onToggleShown={onToggleShow}
          placeholder={text.passphrasePlaceholder}
          autocomplete={mode === 'create' ? 'new-password' : 'current-password'}
          onKeyDown={onEnter(mode === 'unlock' ? actions.submit : focusById('confirm-input'))}
          value={fields.passphrase}
          onText={setters.passphrase}
        />
      </div>

      {mode === 'create' && (
        <div>
          <label for="confirm-input" class={labelClass}>
            Confirm Passphrase
          </label>
          <PassphraseField
            id="confirm-input"
            shown={showPassphrase}
            placeholder="Confirm your passphrase"
            autocomplete="new-password"
            onKeyDown={onEnter(actions.submit)}
            value={fields.confirmation}
            onText={setters.confirmation}
          />
        </div>
      )}

      {error && <ErrorBox>{error}</ErrorBox>}

      {offersRepair && (
        <button
          type="button"
          onClick={actions.repairMembers}
          disabled={busy}
          title={membersRepairNote}
          class={neutralButtonClass}
        >
          Repair members record
        </button>
      )}

      <button type="button" onClick={actions.submit} disabled={busy} class={primaryButtonClass(busy)}>
        {busy ? 'Decrypting...' : text.submit}
      </button>

      {mode === 'create' && (
        <p class="text-xs text-center text-vault-400">Remember your passphrase — there is no recovery.</p>
      )}
    </div>
  );
}
