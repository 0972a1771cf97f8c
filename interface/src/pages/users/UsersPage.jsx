import { LoaderCircle, Trash2, UserPlus, Users } from 'lucide-preact';
import { AdminOnlyNotice } from '../../components/AdminOnlyNotice.jsx';
import { Notice } from '../../components/Notice.jsx';
import { RoleBadge } from '../../components/RoleBadge.jsx';
import { accentButtonClass } from '../../components/ui.js';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { isAdmin } from '../../lib/roles.js';
import { useSession } from '../../session.jsx';
import { NewUserForm } from './NewUserForm.jsx';
import { initials, roleNote } from './userForm.js';
import { useUsers } from './useUsers.js';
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
  const page = useUsers();
  if (!session) return null;
  if (!isAdmin(session.user.role)) return <AdminOnlyNotice />;

  return (
    <PageFrame
      title="Users"
      maxWidth="48rem"
      actions={
        <button type="button" onClick={page.toggleForm} class={`${accentButtonClass} py-1.5`}>
          <UserPlus size={16} aria-hidden="true" />
          Add User
        </button>
      }
    >
      <div class="flex flex-col gap-4">
        {page.error && <Notice tone="error">{page.error}</Notice>}
        {page.success && <Notice tone="success">{page.success}</Notice>}

        {page.formOpen && <NewUserForm {...page.form} />}

        {page.loading ? (
          <div class="flex justify-center py-12">
            <LoaderCircle size={24} class="animate-spin text-vault-400" aria-label="Loading users" />
          </div>
        ) : page.users.length === 0 ? (
          <div class="flex flex-col items-center gap-3 py-16 text-center">
            <Users size={40} class="text-vault-600" aria-hidden="true" />
            <p class="text-sm text-vault-400">No users yet</p>
          </div>
        ) : (
          <div class="flex flex-col gap-3">
            {page.users.map((user) => (
              <UserCard
                key={user.username}
                user={user}
                isYou={user.username === session.user.username}
                asking={page.asking === user.username}
                onAsk={() => page.ask(user.username)}
                onAnswer={(yes) => page.answer(user.username, yes)}
              />
            ))}
          </div>
        )}
      </div>
    </PageFrame>
  );
}
