import { PageFrame } from '../../layout/PageFrame.jsx';

export function SettingsPage() {
  return <PageFrame title="Settings" maxWidth="42rem" />;
}
