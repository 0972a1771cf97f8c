import { Files } from 'lucide-preact';
import { ErrorLine } from './StatusLines.jsx';
import { savedAt } from '../../lib/otherVersions.js';

const actionButton =
  'inline-flex items-center h-7 px-2.5 rounded-lg border border-vault-700 bg-vault-800 text-xs font-medium text-vault-200 transition-colors hover:bg-vault-700 disabled:opacity-50 disabled:cursor-not-allowed';

function VersionLine({ version, viewing, mayResolve, busy, onView, onBack, onKeep, onDiscard }) {
  return (
    <li class="flex flex-wrap items-center justify-between gap-2">
      <span class="min-w-0 text-sm text-vault-200">
        {viewing ? 'Showing the version saved ' : 'Another version saved '}
        {savedAt(version)} ({version.property_count} properties){viewing ? ', read only.' : ' is in the vault.'}
      </span>
      <span class="flex flex-wrap gap-2">
        {viewing ? (
          <button type="button" onClick={onBack} class={actionButton}>
            Show current
          </button>
        ) : (
          <button type="button" onClick={onView} class={actionButton}>
            View
          </button>
        )}
        {mayResolve && (
          <>
            <button type="button" disabled={busy} onClick={onKeep} class={actionButton}>
              Keep this version
            </button>
            <button type="button" disabled={busy} onClick={onDiscard} class={`${actionButton} hover:text-danger`}>
              Discard
            </button>
          </>
        )}
      </span>
    </li>
  );
}

/** Above the tree: the versions that a sync tool kept beside the configuration, each to view, keep or discard. */
export function OtherVersionsNotice({ state, mayResolve }) {
  if (state.versions.length === 0) return null;
  return (
    <section
      aria-label="Other versions"
      class="flex flex-col gap-2 rounded-xl border border-accent/30 bg-accent/10 px-3 py-2.5 animate-fade-in"
    >
      <h2 class="flex items-center gap-2 text-sm font-medium text-accent">
        <Files size={16} aria-hidden="true" />
        {state.versions.length === 1
          ? 'This config has another version'
          : `This config has ${state.versions.length} other versions`}
      </h2>
      <ul class="flex flex-col gap-2">
        {state.versions.map((version) => (
          <VersionLine
            key={version.id}
            version={version}
            viewing={state.viewed?.id === version.id}
            mayResolve={mayResolve}
            busy={state.busy}
            onView={() => state.view(version)}
            onBack={state.back}
            onKeep={() => state.keep(version)}
            onDiscard={() => state.discard(version)}
          />
        ))}
      </ul>
      {state.error && <ErrorLine>{state.error}</ErrorLine>}
    </section>
  );
}
