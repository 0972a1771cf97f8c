import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';

export function ConfigsPage() {
  const { session } = useSession();
  if (!session) return null;
  return <PageFrame title="Configs" maxWidth="64rem" />;
}
