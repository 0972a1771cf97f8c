import { Clock, FolderOpen, Info, Moon, Palette, Sun } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { Card } from '../../components/Card.jsx';
import { Select } from '../../components/Select.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { chooseAutoLock } from '../../lib/autoLock.js';
import { appVersion } from '../../lib/version.js';
import { useSession } from '../../session.jsx';
import { autoLockChoices, readAutoLockMinutes, readTheme, storeTheme } from '../../storage.js';

const autoLockLabel = (minutes) => (minutes === 0 ? 'Never' : minutes === 60 ? '1 hour' : `${minutes} minutes`);

const themes = [
  ['dark', 'Dark', Moon],
  ['light', 'Light', Sun],
];

const aboutLines = [
  `Tavrenok v${appVersion}`,
  'AES-256-GCM encryption · Argon2id key derivation',
  'Built with a C++ back end, a GTK and WebKitGTK window and a Preact interface',
  'Made by the Tavrenok developers',
];

const note = 'text-xs text-vault-500 mt-2';

export function SettingsPage() {
  const { session } = useSession();
  const [minutes, setMinutes] = useState(readAutoLockMinutes);
  const [theme, setTheme] = useState(readTheme);
  if (!session) return null;

  const pickTheme = (next) => {
    setTheme(next);
    storeTheme(next);
  };

  return (
    <PageFrame title="Settings" maxWidth="42rem">
      <div class="flex flex-col gap-6">
        <Card icon={FolderOpen} title="Vault Location">
          <div class="font-mono text-sm text-vault-300 bg-vault-950 border border-vault-800 rounded-lg px-3 py-2 break-all">
            {session.vaultPath || 'Local vault'}
          </div>
          <p class={note}>Point this to a SharePoint, OneDrive, or Google Drive synced folder for team access.</p>
        </Card>

        <Card icon={Clock} title="Auto-Lock">
          <div class="flex items-center gap-3">
            <Select
              aria-label="Auto-Lock"
              value={String(minutes)}
              onChange={(event) => {
                const chosen = Number(event.currentTarget.value);
                setMinutes(chosen);
                chooseAutoLock(chosen);
              }}
              class="bg-vault-950 border border-vault-700 rounded-lg px-3 py-2 text-sm text-vault-100 outline-none focus:border-accent/50"
            >
              {autoLockChoices.map((choice) => (
                <option key={choice} value={String(choice)}>
                  {autoLockLabel(choice)}
                </option>
              ))}
            </Select>
            <span class="text-sm text-vault-400">of inactivity</span>
          </div>
        </Card>

        <Card icon={Palette} title="Theme">
          <div class="flex gap-3">
            {themes.map(([value, label, Icon]) => (
              <button
                key={value}
                type="button"
                aria-pressed={theme === value}
                onClick={() => pickTheme(value)}
                class={`inline-flex items-center gap-2 px-4 py-2 rounded-lg border text-sm font-medium transition-colors ${
                  theme === value
                    ? 'text-accent bg-accent/10 border-accent/30'
                    : 'text-vault-300 bg-vault-800 border-vault-700 hover:border-vault-600'
                }`}
              >
                <Icon size={14} aria-hidden="true" />
                {label}
              </button>
            ))}
          </div>
          <p class={note}>Changes apply instantly and are remembered for next launch.</p>
        </Card>

        <Card icon={Info} title="About">
          <div class="flex flex-col gap-1 text-sm text-vault-400">
            {aboutLines.map((line) => (
              <p key={line}>{line}</p>
            ))}
          </div>
        </Card>
      </div>
    </PageFrame>
  );
}
