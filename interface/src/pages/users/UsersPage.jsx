import { Eye, EyeOff, LoaderCircle, Trash2, UserPlus, Users } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { addUser, listUsers, removeUser } from '../../api/commands.js';
import { AdminOnlyNotice } from '../../components/AdminOnlyNotice.jsx';
import { Notice } from '../../components/Notice.jsx';
import { RoleBadge } from '../../components/RoleBadge.jsx';
import { Select } from '../../components/Select.jsx';
import { accentButtonClass, fieldClass, neutralButtonClass } from '../../components/ui.js';
import { Field } from '../../components/Field.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';
import { addCheck, addedLine, initials, roleChoices, roleNote } from './userForm.js';

const failureText = (failure, fallback) => (typeof failure === 'string' ? failure : fallback);
const smallButton = 'px-2 py-1 rounded-md text-xs font-medium border transition-colors';

function UserCard({ user, isYou, asking, onAsk, onAnswer }) {
  return (
    <div class="flex items-center gap-4 p-4 bg-vault-900/50 border border-vault-800/40 rounded-xl">
      <div class="size-10 shrink-0 rounded-full bg-vault-800 border border-vault-700 flex items-center justify-center text-sm font-semibold text-vault-200">
        {initials(user.username)}
      </div>
      <div class="min-w-0 flex-1">
        <div class="flex items-center gap-2 min-w-0">
          <span class="text-sm font-medium text-vault-100 truncate">{user.username}</span>
          <RoleBadge role={user.role} size="sm" />
          {isYou && <span class="text-xs text-vault-400">(you)</span>}
        </div>
        <p class="mt-0.5 text-xs text-vault-400">
          Added {new Date(user.created_at).toLocaleDateString()}
          {roleNote(user.role)}
        </p>
      </div>
      {!isYou &&
        (asking ? (
          <div class="flex items-center gap-2 shrink-0">
            <span class="text-xs font-medium text-danger">Remove?</span>
            <button
              type="button"
              onClick={() => onAnswer(true)}
              class={`${smallButton} text-danger bg-danger/10 border-danger/30 hover:bg-danger/20`}
            >
              Yes
            </button>
            <button
              type="button"
              onClick={() => onAnswer(false)}
              class={`${smallButton} text-vault-200 bg-vault-800 border-vault-700 hover:bg-vault-700`}
            >
              No
            </button>
          </div>
        ) : (
          <button
            type="button"
            title="Remove user"
            aria-label={`Remove user ${user.username}`}
            onClick={onAsk}
            class="p-2 rounded-lg text-vault-400 transition-colors hover:text-danger hover:bg-danger/10 shrink-0"
          >
            <Trash2 size={16} aria-hidden="true" />
          </button>
        ))}
    </div>
  );
}

export function UsersPage() {
  const { session } = useSession();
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
  const [adding, setAdding] = useState(false);
  const [asking, setAsking] = useState(null);
  const secretFields = useRef([]);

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

  if (!session) return null;
  if (session.user.role !== 'admin') return <AdminOnlyNotice />;

  const add = async () => {
    setError('');
    setSuccess('');
    const failed = addCheck(username, passphrase, confirmation);
    if (failed) {
      setError(failed);
      return;
    }
    setAdding(true);
    try {
      await addUser(username.trim(), role, passphrase);
      setSuccess(addedLine(username, role));
      setUsername('');
      setPassphrase('');
      setConfirmation('');
      setFormOpen(false);
      load();
    } catch (failure) {
      setError(failureText(failure, 'Failed to add user'));
    }
    setAdding(false);
  };

  const answer = async (name, yes) => {
    if (!yes) {
      setAsking(null);
      return;
    }
    setError('');
    try {
      await removeUser(name);
      setAsking(null);
      load();
    } catch (failure) {
      setError(failureText(failure, 'Failed to remove user'));
    }
  };

  const secret = (index, value, set, placeholder, id) => (
    <input
      id={id}
      ref={(field) => (secretFields.current[index] = field)}
      type={shown ? 'text' : 'password'}
      autocomplete="new-password"
      class={`${fieldClass}${index === 0 ? ' pr-10' : ''}`}
      placeholder={placeholder}
      value={value}
      onInput={(event) => set(event.currentTarget.value)}
    />
  );

  return (
    <PageFrame
      title="Users"
      maxWidth="48rem"
      actions={
        <button type="button" onClick={() => setFormOpen((open) => !open)} class={`${accentButtonClass} py-1.5`}>
          <UserPlus size={16} aria-hidden="true" />
          Add User
        </button>
      }
    >
      <div class="flex flex-col gap-4">
        {error && <Notice tone="error">{error}</Notice>}
        {success && <Notice tone="success">{success}</Notice>}

        {formOpen && (
          <section class="p-5 bg-vault-900/50 border border-vault-800/40 rounded-xl animate-slide-up">
            <h2 class="text-sm font-medium text-vault-100 mb-4">New User</h2>
            <div class="grid grid-cols-2 gap-4">
              <Field id="new-username" label="Username">
                <input
                  id="new-username"
                  type="text"
                  class={fieldClass}
                  placeholder="e.g. sarah"
                  spellcheck={false}
                  autocomplete="off"
                  value={username}
                  onInput={(event) => setUsername(event.currentTarget.value)}
                />
              </Field>
              <Field id="new-role" label="Role">
                <Select
                  id="new-role"
                  wide
                  class={fieldClass}
                  value={role}
                  onChange={(event) => setRole(event.currentTarget.value)}
                >
                  {roleChoices.map(([value, text]) => (
                    <option key={value} value={value}>
                      {text}
                    </option>
                  ))}
                </Select>
              </Field>
              <Field id="new-passphrase" label="Passphrase">
                <div class="relative">
                  {secret(0, passphrase, setPassphrase, 'Min 8 characters', 'new-passphrase')}
                  <button
                    type="button"
                    onClick={() => setShown((now) => !now)}
                    aria-label={shown ? 'Hide passphrase' : 'Show passphrase'}
                    title={shown ? 'Hide passphrase' : 'Show passphrase'}
                    class="absolute right-2 top-1/2 -translate-y-1/2 p-1 rounded text-vault-400 hover:text-vault-100 transition-colors"
                  >
                    {shown ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
                  </button>
                </div>
              </Field>
              <Field id="new-confirmation" label="Confirm Passphrase">
                {secret(1, confirmation, setConfirmation, 'Confirm', 'new-confirmation')}
              </Field>
            </div>
            <div class="flex justify-end gap-3 mt-5">
              <button type="button" onClick={() => setFormOpen(false)} class={neutralButtonClass}>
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
        )}

        {loading ? (
          <div class="flex justify-center py-12">
            <LoaderCircle size={24} class="animate-spin text-vault-400" aria-label="Loading users" />
          </div>
        ) : users.length === 0 ? (
          <div class="flex flex-col items-center gap-3 py-16 text-center">
            <Users size={40} class="text-vault-600" aria-hidden="true" />
            <p class="text-sm text-vault-400">No users yet</p>
          </div>
        ) : (
          <div class="flex flex-col gap-3">
            {users.map((user) => (
              <UserCard
                key={user.username}
                user={user}
                isYou={user.username === session.user.username}
                asking={asking === user.username}
                onAsk={() => setAsking(user.username)}
                onAnswer={(yes) => answer(user.username, yes)}
              />
            ))}
          </div>
        )}
      </div>
    </PageFrame>
  );
}
