import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { checkVault, initVault, unlockVault } from '../../api/commands.js';
import { loadBinding } from '../../api/bindings.js';
import { useSession } from '../../session.jsx';
import { failureText } from '../../lib/failures.js';
import { MIN_PASSPHRASE_LENGTH, passphraseTooShortMessage } from '../../lib/passphrase.js';
import { forgetVault, readRecentVault, rememberVault } from '../../storage.js';

const manualEntryNote = 'Dialog not available, using manual entry';

/**
 * The vault screen's steps and their transitions: the fields, the error, the busy
 * mark and the remembered vault, with the actions each step offers.
 */
export function useVaultSteps() {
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
  const mountedRef = useRef(true);

  const goTo = useCallback((next) => {
    setError('');
    setStep(next);
  }, []);

  const openRemembered = useCallback(
    (record) => {
      setPath(record.path);
      setUsername(record.username);
      goTo('unlock');
    },
    [goTo],
  );

  const dropRemembered = useCallback(() => {
    forgetVault();
    setRemembered(null);
  }, []);

  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  // The remembered vault is checked once (it only ever changes to none); its answer
  // wins even if the user has started typing meanwhile.
  useEffect(() => {
    if (!remembered) return;
    checkVault(remembered.path).then(
      (found) => {
        if (!mountedRef.current) return;
        if (found) openRemembered(remembered);
        else dropRemembered();
      },
      () => {},
    );
  }, [remembered, openRemembered, dropRemembered]);

  // A check that fails with a text (a folder that cannot be looked into, named there) shows it;
  // any other failure goes on as `otherwise` says.
  const checkFailed = (failure, otherwise) => {
    const text = failureText(failure, '');
    if (text) setError(text);
    else otherwise();
  };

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
      } catch (failure) {
        checkFailed(failure, () => console.info(manualEntryNote));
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
      } catch (failure) {
        // Without a text, the unlock call will say what is wrong with the folder.
        checkFailed(failure, () => goTo('unlock'));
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
      if (mountedRef.current) setError(failureText(failure, fallback));
    } finally {
      if (mountedRef.current) setBusy(false);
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

  return {
    step,
    path,
    setPath,
    fields: { username, passphrase, confirmation },
    setters: { username: setUsername, passphrase: setPassphrase, confirmation: setConfirmation },
    showPassphrase,
    toggleShowPassphrase: () => setShowPassphrase((shown) => !shown),
    error,
    busy,
    remembered,
    canForget: step === 'unlock' && remembered !== null && remembered.path === path,
    selectActions,
    credentialActions,
  };
}
