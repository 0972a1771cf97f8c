import { RoleBadge } from '../../components/RoleBadge.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';

export function DashboardPage() {
  const { session } = useSession();
  if (!session) return null;
  const { user } = session;
  return (
    <PageFrame
      title="Dashboard"
      maxWidth="64rem"
      actions={
        <>
          <span class="text-xs text-vault-400">{user.username}</span>
          <RoleBadge role={user.role} size="sm" />
        </>
      }
    />
  );
}
