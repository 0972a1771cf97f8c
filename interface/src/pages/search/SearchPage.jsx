import { FolderKey, LoaderCircle, Search } from 'lucide-preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { searchConfigs } from '../../api/commands.js';
import { EnvBadge } from '../../components/EnvBadge.jsx';
import { accentButtonClass, fieldClass } from '../../components/ui.js';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { focusAndSelect, useShortcut, withShortcut } from '../../lib/shortcuts.js';
import { useSession } from '../../session.jsx';
import { firstHits, groupResults, highlight, valueText } from './results.js';

// Hits are drawn a slice at a time, the next slice when the end of the drawn ones comes
// near the view, so that a reply of any size draws its first groups at once.
export const HITS_PER_SLICE = 200;
const NEAR_VIEW = '600px';

// How many hits to draw: a slice more each time `marker` comes near the view, and one
// slice again for new results.
function useDrawnHits(results, marker) {
  const [drawn, setDrawn] = useState({ results, count: HITS_PER_SLICE });
  const count = drawn.results === results ? drawn.count : HITS_PER_SLICE;
  useEffect(() => {
    const element = marker.current;
    if (!element || typeof IntersectionObserver === 'undefined') return undefined;
    // A new observer each time reports at once whether the marker is still near the view.
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        setDrawn((last) => ({ results, count: (last.results === results ? last.count : count) + HITS_PER_SLICE }));
      },
      { rootMargin: NEAR_VIEW },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [results, count, marker]);
  return count;
}

function KeyPath({ path, content }) {
  const parts = highlight(path, content);
  if (!parts) return path;
  return (
    <>
      {parts[0]}
      <mark class="text-accent bg-accent/20 rounded-sm">{parts[1]}</mark>
      {parts[2]}
    </>
  );
}

function ResultGroup({ group, content, index }) {
  return (
    <section class="animate-slide-up" style={{ animationDelay: `${Math.min(index, 10) * 40}ms` }}>
      <div class="flex items-center gap-2 mb-2">
        <FolderKey size={16} class="text-accent shrink-0" aria-hidden="true" />
        <span class="text-sm font-medium text-vault-100 truncate">{group.project}</span>
        <span class="text-vault-500">/</span>
        <EnvBadge name={group.environment} />
      </div>
      <div class="border border-vault-800/60 rounded-lg divide-y divide-vault-800/60 bg-vault-900/30 font-mono text-xs">
        {group.hits.map((hit, row) => (
          <div key={row} class="flex items-baseline gap-2 px-3 py-2">
            <span class="text-blue break-all min-w-0 max-w-[60%]">
              <KeyPath path={hit.key} content={content} />
            </span>
            <span class="text-vault-500 shrink-0">=</span>
            <span class="text-green truncate min-w-0 flex-1" title={valueText(hit.value)}>
              {valueText(hit.value)}
            </span>
          </div>
        ))}
      </div>
    </section>
  );
}

export function SearchPage() {
  const { session } = useSession();
  const [text, setText] = useState('');
  const [results, setResults] = useState([]);
  const [searching, setSearching] = useState(false);
  const [searched, setSearched] = useState(false);
  const field = useRef(null);
  const marker = useRef(null);
  useEffect(() => field.current?.focus(), []);
  useShortcut('find', () => focusAndSelect(field.current));
  const groups = useMemo(() => groupResults(results), [results]);
  const shown = firstHits(groups, useDrawnHits(results, marker));
  if (!session) return null;

  const search = async () => {
    const query = text.trim();
    if (!query) return;
    setSearching(true);
    try {
      setResults(await searchConfigs(query));
      setSearched(true);
    } catch {
      setResults([]);
    }
    setSearching(false);
  };

  return (
    <PageFrame title="Search" maxWidth="56rem">
      <div class="flex gap-3 mb-6">
        <div class="relative flex-1">
          <Search
            size={16}
            class="absolute left-3 top-1/2 -translate-y-1/2 text-vault-500 pointer-events-none"
            aria-hidden="true"
          />
          <input
            ref={field}
            type="text"
            class={`${fieldClass} pl-9`}
            placeholder="Search property names across all configs... (e.g. ConnectionString, ClientId)"
            title={withShortcut('Search property names', 'find')}
            value={text}
            spellcheck={false}
            onInput={(event) => setText(event.currentTarget.value)}
            onKeyDown={(event) => event.key === 'Enter' && search()}
          />
        </div>
        <button
          type="button"
          onClick={search}
          disabled={searching || !text.trim()}
          class={`${accentButtonClass} min-w-24 disabled:opacity-50 disabled:cursor-not-allowed`}
        >
          {searching ? <LoaderCircle size={16} class="animate-spin" aria-label="Searching" /> : 'Search'}
        </button>
      </div>

      {searched && results.length === 0 && (
        <div class="flex flex-col items-center text-center gap-2 py-16">
          <Search size={40} class="text-vault-600 mb-2" aria-hidden="true" />
          <p class="text-sm text-vault-300">{`No properties matching "${text}"`}</p>
          <p class="text-xs text-vault-500">Try a partial name like "Key", "Connection", or "Secret"</p>
        </div>
      )}

      <div class="flex flex-col gap-5">
        {shown.groups.map((group, index) => (
          <ResultGroup key={group.id} group={group} content={text} index={index} />
        ))}
      </div>
      {shown.more && <div ref={marker} class="h-px" aria-hidden="true" />}
    </PageFrame>
  );
}
