import { FileWarning, Files, Lock } from 'lucide-preact';
import { damagedBadgeClass, envBadgeClass, lockedBadgeClass } from '../lib/environments.js';
import { damagedMark, damagedTitle } from '../lib/damaged.js';
import { versionsMark } from '../lib/otherVersions.js';

// Display only: the name keeps its stored form everywhere else.
const capitalizeWords = (name) => name.replace(/(^|\s)(\S)/g, (_, space, letter) => space + letter.toUpperCase());

// `otherVersions`: how many other versions a sync tool kept beside the configuration.
// `damaged`: its file does not open, so it has no count of its own to show.
export function EnvBadge({
  name,
  locked = false,
  propertyCount,
  otherVersions = 0,
  damaged = false,
  selected = false,
  onClick,
}) {
  const state = locked
    ? `${lockedBadgeClass} opacity-60 cursor-not-allowed`
    : `${damaged ? damagedBadgeClass : envBadgeClass(name)} cursor-pointer hover:scale-[1.02] active:scale-[0.98]${
        selected ? ' ring-2 ring-accent shadow-md shadow-accent/30' : ''
      }`;
  const marked = !locked && damaged;
  return (
    <button
      type="button"
      disabled={locked}
      onClick={locked ? undefined : onClick}
      class={`inline-flex items-center gap-2 px-3 py-1.5 rounded-lg border text-sm font-medium transition-all duration-200 ${state}`}
    >
      {locked && <Lock size={12} class="animate-shimmer" aria-hidden="true" />}
      <span>{capitalizeWords(name)}</span>
      {!locked && !damaged && propertyCount !== undefined && propertyCount !== null && (
        <span class="text-xs opacity-70 light:opacity-100">({propertyCount})</span>
      )}
      {marked && (
        <span title={damagedTitle} class="inline-flex items-center gap-1 text-xs">
          <FileWarning size={12} aria-hidden="true" />
          {damagedMark}
        </span>
      )}
      {!locked && otherVersions > 0 && (
        <span title={versionsMark(otherVersions)} aria-label={versionsMark(otherVersions)} class="inline-flex">
          <Files size={12} aria-hidden="true" />
        </span>
      )}
    </button>
  );
}
