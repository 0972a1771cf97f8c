import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';

export function UsersPage() {
  const { session } = useSession();
  if (!session) return null;
  return <PageFrame title="Users" maxWidth="48rem" />;
}
