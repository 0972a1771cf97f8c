import { useEffect, useRef, useState } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { checkVault, initVault, unlockVault } from '../../api/commands.js';
import { loadBinding } from '../../api/bindings.js';
import { ProductMark } from '../../components/ProductMark.jsx';
import { useSession } from '../../session.jsx';
import { MIN_PASSPHRASE_LENGTH, passphraseTooShortMessage } from '../../lib/passphrase.js';
import { forgetVault, readRecentVault, rememberVault } from '../../storage.js';
import { CredentialsStep } from './CredentialsStep.jsx';
import { SelectStep } from './SelectStep.jsx';

const manualEntryNote = 'Dialog not available, using manual entry';

const failureText = (failure, fallback) => (typeof failure === 'string' ? failure : fallback);

export function VaultScreen() {
  const { setSession } = useSession();
  const [, navigate] = useLocation();

  const [step, setStep] = useState('select');
  const [path, setPath] = useState('');
  const [username, setUsername] = useState('');
  const [passphrase, setPassphrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [showPassphrase, setShowPassphrase] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [remembered, setRemembered] = useState(readRecentVault);
  const mounted = useRef(true);

  const goTo = (next) => {
    setError('');
    setStep(next);
  };

  const openRemembered = (record) => {
    setPath(record.path);
    setUsername(record.username);
    goTo('unlock');
  };

  const dropRemembered = () => {
    forgetVault();
    setRemembered(null);
  };

  // The remembered vault is checked once; its answer wins even if the user has
  // started typing meanwhile.
  useEffect(() => {
    mounted.current = true;
    if (remembered) {
      checkVault(remembered.path).then(
        (found) => {
          if (!mounted.current) return;
          if (found) openRemembered(remembered);
          else dropRemembered();
        },
        () => {},
      );
    }
    return () => {
      mounted.current = false;
    };
  }, []);

  const selectActions = {
    async openRecent() {
      const record = remembered;
      try {
        if (await checkVault(record.path)) {
          openRemembered(record);
        } else {
          dropRemembered();
          setError('That vault folder no longer exists');
        }
      } catch {
        setError('Unable to check vault');
      }
    },

    async browse() {
      let picked;
      try {
        const dialog = await loadBinding('dialog');
        picked = await dialog.open({ directory: true, multiple: false });
      } catch {
        console.info(manualEntryNote);
        return;
      }
      if (typeof picked !== 'string') return;
      setPath(picked);
      try {
        goTo((await checkVault(picked)) ? 'unlock' : 'create');
      } catch {
        console.info(manualEntryNote);
      }
    },

    async openVault() {
      if (!path.trim()) {
        setError('Select a vault folder first');
        return;
      }
      try {
        if (await checkVault(path)) goTo('unlock');
        else setError('No vault found at this path');
      } catch {
        // The unlock call will say what is wrong with the folder.
        goTo('unlock');
      }
    },

    newVault() {
      if (!path.trim()) {
        setError('Select a folder for the new vault first');
        return;
      }
      goTo('create');
    },
  };

  const start = async (send, fallback) => {
    const name = username.trim();
    setBusy(true);
    setError('');
    try {
      const record = await send(path, name, passphrase);
      rememberVault(path, name.toLowerCase());
      setSession(record);
      navigate('/dashboard');
    } catch (failure) {
      if (mounted.current) setError(failureText(failure, fallback));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  const submit = () => {
    if (busy) return;
    if (!username.trim() || !passphrase) {
      setError('Username and passphrase are required');
      return;
    }
    if (step === 'unlock') {
      start(unlockVault, 'Invalid passphrase or username');
      return;
    }
    if (passphrase.length < MIN_PASSPHRASE_LENGTH) {
      setError(passphraseTooShortMessage);
      return;
    }
    if (passphrase !== confirmation) {
      setError('Passphrases do not match');
      return;
    }
    start(initVault, 'Failed to create vault');
  };

  const credentialActions = {
    back: () => goTo('select'),
    differentVault() {
      dropRemembered();
      setPath('');
      setUsername('');
      setPassphrase('');
      goTo('select');
    },
    submit,
  };

  return (
    <div class="relative h-screen w-full overflow-y-auto bg-vault-950">
      <div class="fixed inset-0 dot-pattern pointer-events-none" aria-hidden="true" />
      <div
        class="fixed left-1/2 top-1/3 -translate-x-1/2 -translate-y-1/2 accent-glow pointer-events-none"
        aria-hidden="true"
      />
      <div class="relative min-h-full flex items-center justify-center py-10">
        <main class="w-full max-w-md px-6 animate-fade-in">
          <div class="flex flex-col items-center text-center">
            <ProductMark size="lg" />
            <h1 class="mt-4 text-2xl font-semibold text-vault-50">Tavrenok</h1>
            <p class="mt-1 text-sm text-vault-400">Encrypted configuration manager</p>
          </div>
          <section class="mt-10 bg-vault-900/80 backdrop-blur-sm border border-vault-800/60 rounded-2xl p-6 shadow-2xl">
            {step === 'select' ? (
              <SelectStep
                path={path}
                onPathInput={setPath}
                remembered={remembered}
                error={error}
                actions={selectActions}
              />
            ) : (
              <CredentialsStep
                mode={step}
                path={path}
                canForget={step === 'unlock' && remembered !== null && remembered.path === path}
                fields={{ username, passphrase, confirmation }}
                setters={{ username: setUsername, passphrase: setPassphrase, confirmation: setConfirmation }}
                showPassphrase={showPassphrase}
                onToggleShow={() => setShowPassphrase((shown) => !shown)}
                error={error}
                busy={busy}
                actions={credentialActions}
              />
            )}
          </section>
        </main>
      </div>
    </div>
  );
}
