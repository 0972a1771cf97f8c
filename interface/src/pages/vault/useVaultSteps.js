import { useCallback, useState } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { checkVault, initVault, unlockVault } from '../../api/commands.js';
import { loadBinding } from '../../api/bindings.js';
import { failureText, offersMembersRepair } from '../../lib/failures.js';
import { askYesNo } from '../../lib/questions.js';
import { useSession } from '../../session.jsx';
import { newPassphraseCheck } from '../../lib/passphrase.js';
import { useCall } from '../../lib/useCall.js';
import { rememberVault } from '../../storage.js';
import { useRememberedVault } from './useRememberedVault.js';

const manualEntryNote = 'Dialog not available, using manual entry';

export const membersRepairNote =
  'Writes the members record anew from your own copy: the users your copy lists stay members, everyone else is removed. Only an admin can do this.';
const membersRepairQuestion = `Repair the members record of this vault?\n\n${membersRepairNote}`;

/**
 * The vault screen's steps and their transitions: the fields, the error and the busy
 * mark, with the actions each step offers. The remembered vault has its own hook.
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
  const [refusals, setRefusals] = useState(0);
  const call = useCall();
  const { error, setError, busy } = call;

  const goTo = useCallback(
    (next) => {
      setError('');
      setStep(next);
    },
    [setError],
  );

  const recent = useRememberedVault({
    onOpen(record) {
      setPath(record.path);
      setUsername(record.username);
      goTo('unlock');
    },
    onError: setError,
  });
  const { remembered } = recent;

  // A check that fails with a text (a folder that cannot be looked into, named there) shows it;
  // any other failure goes on as `otherwise` says.
  const checkFailed = (failure, otherwise) => {
    const text = failureText(failure, '');
    if (text) setError(text);
    else otherwise();
  };

  const selectActions = {
    openRecent: recent.openRecent,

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
    const sent = await call.run(() => send(path, name, passphrase), fallback);
    if (!sent.ok) return false;
    rememberVault(path, name.toLowerCase());
    setSession(sent.value);
    navigate('/dashboard');
    return true;
  };

  // A refused unlock is counted: the step selects the passphrase for the next try.
  const unlock = async (repairMembers = false) => {
    const send = (vaultPath, name, typed) => unlockVault(vaultPath, name, typed, repairMembers);
    if (!(await start(send, 'Invalid passphrase or username'))) setRefusals((count) => count + 1);
  };

  // Offered beside the members record's refusal; the back end tells whether this user may.
  const repairMembers = async () => {
    if (busy) return;
    if (!(await askYesNo(membersRepairQuestion))) return;
    await unlock(true);
  };

  const submit = () => {
    if (busy) return;
    if (!username.trim() || !passphrase) {
      setError('Username and passphrase are required');
      return;
    }
    if (step === 'unlock') {
      unlock();
      return;
    }
    const refusal = newPassphraseCheck(passphrase, confirmation);
    if (refusal) {
      setError(refusal);
      return;
    }
    start(initVault, 'Failed to create vault');
  };

  const credentialActions = {
    back: () => goTo('select'),
    differentVault() {
      recent.drop();
      setPath('');
      setUsername('');
      setPassphrase('');
      goTo('select');
    },
    submit,
    repairMembers,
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
    refusals,
    offersRepair: step === 'unlock' && offersMembersRepair(error),
    remembered,
    canForget: step === 'unlock' && remembered !== null && remembered.path === path,
    selectActions,
    credentialActions,
  };
}
