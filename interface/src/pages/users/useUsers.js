import { useEffect, useRef, useState } from 'preact/hooks';
import { addUser, listUsers, removeUser } from '../../api/commands.js';
import { failureText } from '../../lib/failures.js';
import { useCall } from '../../lib/useCall.js';
import { addCheck, addedLine } from './userForm.js';

/**
 * The Users page's state and actions: the list, the add form's fields, the removal
 * question and the page's error and success lines.
 */
export function useUsers() {
  const [users, setUsers] = useState([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');
  const [formOpen, setFormOpen] = useState(false);
  const [username, setUsername] = useState('');
  const [role, setRole] = useState('viewer');
  const [passphrase, setPassphrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [shown, setShown] = useState(false);
  const adding = useCall({ setError });
  const removing = useCall({ setError });
  const [asking, setAsking] = useState(null);
  const secretFields = useRef([]);

  // Loads run in the background and leave the error line alone until one fails.
  const load = async () => {
    try {
      setUsers(await listUsers());
    } catch (failure) {
      setError(failureText(failure, 'Failed to load users'));
    }
    setLoading(false);
  };

  useEffect(() => {
    load();
    // Leaving the page takes the typed passphrases with it, also from the fields themselves.
    const fields = secretFields.current;
    return () => {
      for (const field of fields) if (field) field.value = '';
      setPassphrase('');
      setConfirmation('');
    };
  }, []);

  const add = async () => {
    setError('');
    setSuccess('');
    const failed = addCheck(username, passphrase, confirmation);
    if (failed) {
      setError(failed);
      return;
    }
    const sent = await adding.run(() => addUser(username.trim(), role, passphrase), 'Failed to add user');
    if (!sent.ok) return;
    setSuccess(addedLine(username, role));
    setUsername('');
    setPassphrase('');
    setConfirmation('');
    setFormOpen(false);
    load();
  };

  const answer = async (name, yes) => {
    if (!yes) {
      setAsking(null);
      return;
    }
    const sent = await removing.run(() => removeUser(name), 'Failed to remove user');
    if (!sent.ok) return;
    setAsking(null);
    load();
  };

  return {
    users,
    loading,
    error,
    success,
    asking,
    ask: setAsking,
    answer,
    formOpen,
    toggleForm: () => setFormOpen((open) => !open),
    form: {
      fields: { username, role, passphrase, confirmation },
      setters: { username: setUsername, role: setRole, passphrase: setPassphrase, confirmation: setConfirmation },
      shown,
      toggleShown: () => setShown((now) => !now),
      adding: adding.busy,
      // The passphrase fields register here, so leaving the page can empty them.
      secretRef: (index) => (field) => (secretFields.current[index] = field),
      add,
      close: () => setFormOpen(false),
    },
  };
}
