import { Files, Lock } from 'lucide-preact';
import { envBadgeClass, lockedBadgeClass } from '../lib/environments.js';
import { versionsMark } from '../lib/otherVersions.js';

// Display only: the name keeps its stored form everywhere else.
const capitalizeWords = (name) => name.replace(/(^|\s)(\S)/g, (_, space, letter) => space + letter.toUpperCase());

// `otherVersions`: how many other versions a sync tool kept beside the configuration.
export function EnvBadge({ name, locked = false, propertyCount, otherVersions = 0, selected = false, onClick }) {
  const state = locked
    ? `${lockedBadgeClass} opacity-60 cursor-not-allowed`
    : `${envBadgeClass(name)} cursor-pointer hover:scale-[1.02] active:scale-[0.98]${
        selected ? ' ring-2 ring-accent shadow-md shadow-accent/30' : ''
      }`;
  return (
    <button
      type="button"
      disabled={locked}
      onClick={locked ? undefined : onClick}
      class={`inline-flex items-center gap-2 px-3 py-1.5 rounded-lg border text-sm font-medium transition-all duration-200 ${state}`}
    >
      {locked && <Lock size={12} class="animate-shimmer" aria-hidden="true" />}
      <span>{capitalizeWords(name)}</span>
      {!locked && propertyCount !== undefined && propertyCount !== null && (
        <span class="text-xs opacity-70 light:opacity-100">({propertyCount})</span>
      )}
      {!locked && otherVersions > 0 && (
        <span title={versionsMark(otherVersions)} aria-label={versionsMark(otherVersions)} class="inline-flex">
          <Files size={12} aria-hidden="true" />
        </span>
      )}
    </button>
  );
}
