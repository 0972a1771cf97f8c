import { Clock, FolderOpen, Plus } from 'lucide-preact';
import { ErrorBox } from '../../components/ErrorBox.jsx';
import { PathText } from '../../components/PathText.jsx';
import {
  accentButtonClass,
  fieldClass,
  labelClass,
  neutralButtonClass,
  squareButtonClass,
} from '../../components/ui.js';

function RecentCard({ vault, onOpen }) {
  return (
    <button
      type="button"
      onClick={onOpen}
      class="w-full flex items-center gap-3 p-3 rounded-xl border border-vault-700/60 bg-vault-950/50 text-left transition-colors hover:border-accent/40 hover:bg-vault-800/40"
    >
      <div class="p-2 rounded-lg bg-vault-800/60 text-accent shrink-0">
        <Clock size={14} aria-hidden="true" />
      </div>
      <div class="min-w-0 flex-1">
        <div class="flex items-center gap-2 min-w-0">
          <span class="text-[11px] font-medium uppercase tracking-wider text-vault-500 shrink-0">Recent</span>
          <span class="text-sm font-medium text-vault-100 truncate">{vault.username}</span>
        </div>
        <PathText path={vault.path} class="mt-0.5 font-mono text-xs text-vault-400" />
      </div>
    </button>
  );
}

export function SelectStep({ path, onPathInput, remembered, error, actions }) {
  return (
    <div class="flex flex-col gap-5">
      <h2 class="text-lg font-semibold text-vault-100">Open or Create a Vault</h2>

      {remembered && <RecentCard vault={remembered} onOpen={actions.openRecent} />}

      <div>
        <label for="vault-path-input" class={labelClass}>
          Vault Folder Path
        </label>
        <div class="flex gap-2">
          <input
            id="vault-path-input"
            type="text"
            class={`${fieldClass} font-mono`}
            placeholder="/path/to/vault or shared folder"
            value={path}
            onInput={(event) => onPathInput(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                actions.openVault();
              }
            }}
            spellcheck={false}
            autocomplete="off"
          />
          <button type="button" title="Browse" aria-label="Browse" onClick={actions.browse} class={squareButtonClass}>
            <FolderOpen size={16} aria-hidden="true" />
          </button>
        </div>
      </div>

      {error && <ErrorBox>{error}</ErrorBox>}

      <div class="grid grid-cols-2 gap-3">
        <button type="button" onClick={actions.openVault} class={accentButtonClass}>
          <FolderOpen size={16} aria-hidden="true" />
          Open Vault
        </button>
        <button type="button" onClick={actions.newVault} class={neutralButtonClass}>
          <Plus size={16} aria-hidden="true" />
          New Vault
        </button>
      </div>
    </div>
  );
}
