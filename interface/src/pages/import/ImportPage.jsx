import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';

export function ImportPage() {
  const { session } = useSession();
  if (!session) return null;
  return <PageFrame title="Import Config" maxWidth="48rem" />;
}
