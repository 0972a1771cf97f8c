import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';

export function SearchPage() {
  const { session } = useSession();
  if (!session) return null;
  return <PageFrame title="Search" maxWidth="56rem" />;
}
