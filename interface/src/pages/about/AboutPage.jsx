import { PageFrame } from '../../layout/PageFrame.jsx';

export function AboutPage() {
  return <PageFrame title="About" maxWidth="48rem" />;
}
