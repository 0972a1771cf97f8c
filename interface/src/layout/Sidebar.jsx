import { Info, Lock, Settings } from 'lucide-preact';
import { useLocation } from 'wouter-preact';
import { PathText } from '../components/PathText.jsx';
import { ProductMark } from '../components/ProductMark.jsx';
import { RoleBadge } from '../components/RoleBadge.jsx';
import { useShortcut, withShortcut } from '../lib/shortcuts.js';
import { useSession } from '../session.jsx';
import { navigationFor } from './navigation.js';
import { useLockVault } from './useLockVault.js';

const itemShape = 'w-full flex items-center gap-3 px-3 py-2 rounded-lg text-sm font-medium border transition-colors';

function NavButton({ icon: Icon, label, onClick, tone, title, current }) {
  return (
    <button
      type="button"
      onClick={onClick}
      title={title}
      aria-current={current ? 'page' : undefined}
      class={`${itemShape} ${tone}`}
    >
      <Icon size={18} aria-hidden="true" />
      <span class="truncate">{label}</span>
    </button>
  );
}

export function Sidebar() {
  const { session } = useSession();
  const [location, navigate] = useLocation();
  const lock = useLockVault();
  useShortcut('lock', () => session && lock());
  if (!session) return null;
  const { user, vaultPath } = session;

  return (
    <aside class="w-64 shrink-0 h-full flex flex-col bg-vault-950/80 border-r border-vault-800/60">
      <div data-window-drag class="h-14 shrink-0 px-5 flex items-center gap-3 border-b border-vault-800/60">
        <ProductMark size="sm" />
        <span class="text-[15px] font-semibold text-vault-100">Tavrenok</span>
      </div>

      <div class="p-4 border-b border-vault-800/40">
        <div class="flex items-center justify-between gap-2">
          <span class="text-sm font-medium text-vault-100 truncate">{user.username}</span>
          <RoleBadge role={user.role} size="sm" />
        </div>
        {vaultPath ? (
          <PathText path={vaultPath} class="mt-1 text-xs text-vault-400" />
        ) : (
          <div class="mt-1 text-xs text-vault-400">Local vault</div>
        )}
      </div>

      <nav class="flex-1 min-h-0 overflow-y-auto p-3 flex flex-col gap-1">
        {navigationFor(user.role).map((item) => (
          <NavButton
            key={item.path}
            icon={item.icon}
            label={item.label}
            onClick={() => navigate(item.path)}
            current={location.startsWith(item.path)}
            tone={
              location.startsWith(item.path)
                ? 'text-accent bg-accent/10 border-accent/20'
                : 'text-vault-300 border-transparent hover:text-vault-100 hover:bg-vault-800/40'
            }
          />
        ))}
      </nav>

      <div class="p-3 flex flex-col gap-1 border-t border-vault-800/40">
        <NavButton
          icon={Settings}
          label="Settings"
          onClick={() => navigate('/settings')}
          tone="text-vault-400 border-transparent hover:text-vault-100 hover:bg-vault-800/40"
        />
        <NavButton
          icon={Info}
          label="About"
          onClick={() => navigate('/about')}
          tone="text-vault-400 border-transparent hover:text-vault-100 hover:bg-vault-800/40"
        />
        <NavButton
          icon={Lock}
          label="Lock Vault"
          title={withShortcut('Lock Vault', 'lock')}
          onClick={() => lock()}
          tone="text-danger/80 border-transparent hover:text-danger hover:bg-danger/10"
        />
      </div>
    </aside>
  );
}
