import { ExternalLink, Lock, ShieldCheck, Users } from 'lucide-preact';
import { openLink } from '../../api/openLink.js';
import { Card } from '../../components/Card.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { neutralButtonClass } from '../../components/ui.js';
import { appVersion } from '../../lib/version.js';

const features = [
  [Lock, 'Encrypted at rest', 'AES-256-GCM with Argon2id key derivation. Passphrase never stored.'],
  [Users, 'Role-based access', 'Admin, Editor, Viewer, Developer. Environments gated per role.'],
  [ShieldCheck, 'No server required', 'Point the vault at any folder. Sync via whatever you already use.'],
];

export const readingLinks = [
  ['Argon2 key derivation (RFC 9106)', 'https://www.rfc-editor.org/rfc/rfc9106'],
  ['AES-GCM encryption (NIST SP 800-38D)', 'https://csrc.nist.gov/pubs/sp/800/38/d/final'],
];

const paragraph = 'text-sm text-vault-300 leading-relaxed';

function FeatureCard({ icon: Icon, title, body }) {
  return (
    <div class="bg-vault-900/50 border border-vault-800/40 rounded-xl p-4">
      <div class="size-8 rounded-lg bg-accent/10 text-accent flex items-center justify-center mb-3">
        <Icon size={16} aria-hidden="true" />
      </div>
      <h3 class="text-sm font-medium text-vault-100 mb-1">{title}</h3>
      <p class="text-xs text-vault-400 leading-relaxed">{body}</p>
    </div>
  );
}

export function AboutPage() {
  return (
    <PageFrame title="About" maxWidth="48rem">
      <div class="flex flex-col gap-6">
        <Card roomy>
          <div class="flex items-center gap-4 mb-4">
            <div class="size-14 shrink-0 rounded-2xl bg-linear-to-br from-accent to-accent-dark shadow-xl shadow-accent/20 flex items-center justify-center text-vault-950">
              <ShieldCheck size={28} aria-hidden="true" />
            </div>
            <div>
              <h2 class="text-2xl font-semibold tracking-tight text-vault-100">Tavrenok</h2>
              <p class="text-sm text-vault-400">Encrypted configuration manager · v{appVersion}</p>
            </div>
          </div>
          <p class={paragraph}>
            Tavrenok is a cross-platform desktop vault that keeps your{' '}
            <span class="text-vault-100 font-medium">appsettings</span> and environment configs encrypted at rest,
            shareable across a team, and controlled by role-based permissions. No server. No cloud lock-in. Just a
            folder you point anywhere.
          </p>
        </Card>

        <Card title="Why this exists">
          <div class="flex flex-col gap-3">
            <p class={paragraph}>
              Config files have a habit of leaking. They get emailed around, pasted into chat, committed to the wrong
              repo, or live in a shared drive where anyone with the link can grab production connection strings. Most
              teams either overengineer this with a secrets service, or underengineer it and hope.
            </p>
            <p class={paragraph}>
              Tavrenok is the middle path: a tiny encrypted vault that lives on a folder you already share (SharePoint,
              OneDrive, Google Drive, a network share), where each team member unlocks with their own passphrase and
              only sees the environments their role permits.
            </p>
          </div>
        </Card>

        <div class="grid grid-cols-1 md:grid-cols-3 gap-3">
          {features.map(([icon, title, body]) => (
            <FeatureCard key={title} icon={icon} title={title} body={body} />
          ))}
        </div>

        <Card title="Read more">
          <p class={`${paragraph} mb-3`}>The standards the vault's sealing is built on:</p>
          <div class="flex flex-wrap gap-3">
            {readingLinks.map(([label, address]) => (
              <button
                key={address}
                type="button"
                title={address}
                onClick={() => openLink(address)}
                class={neutralButtonClass}
              >
                <ExternalLink size={14} aria-hidden="true" />
                {label}
              </button>
            ))}
          </div>
        </Card>
      </div>
    </PageFrame>
  );
}
