import { FolderKey, LoaderCircle, Search } from 'lucide-preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { searchConfigs } from '../../api/commands.js';
import { EnvBadge } from '../../components/EnvBadge.jsx';
import { useRowWindow } from '../../components/tree/useRowWindow.js';
import { accentButtonClass, fieldClass } from '../../components/ui.js';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { focusAndSelect, useShortcut, withShortcut } from '../../lib/shortcuts.js';
import { useSession } from '../../session.jsx';
import { groupResults, highlight, resultRows, valueText } from './results.js';

/** Every row of the results is this high, so that only the rows in view need be drawn. */
export const RESULT_ROW_REM = 2.25;

const boxEdge = 'border-vault-800/60';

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

function GroupHeading({ group }) {
  return (
    <div role="heading" aria-level={2} class="flex h-full items-center gap-2">
      <FolderKey size={16} class="text-accent shrink-0" aria-hidden="true" />
      <span class="text-sm font-medium text-vault-100 truncate">{group.project}</span>
      <span class="text-vault-500">/</span>
      <EnvBadge name={group.environment} />
    </div>
  );
}

// A hit's row is one slice of the bordered box around its group's hits.
function HitRow({ row, content }) {
  const { hit, first, last } = row;
  const edges = `${first ? 'border-t rounded-t-lg' : 'border-t'}${last ? ' border-b rounded-b-lg' : ''}`;
  const value = valueText(hit.value);
  return (
    <div class={`flex h-full items-center gap-2 px-3 border-x ${edges} ${boxEdge} bg-vault-900/30 font-mono text-xs`}>
      <span class="text-blue truncate min-w-0 max-w-[60%]" title={hit.key}>
        <KeyPath path={hit.key} content={content} />
      </span>
      <span class="text-vault-500 shrink-0">=</span>
      <span class="text-green truncate min-w-0 flex-1" title={value}>
        {value}
      </span>
    </div>
  );
}

// The results in a scroll box of their own, drawing only the rows in view.
function Results({ results, content }) {
  const rows = useMemo(() => resultRows(groupResults(results)), [results]);
  const { boxRef, follow, start, end, listStyle, toTop } = useRowWindow(rows.length, RESULT_ROW_REM);
  // A new reply is read from its first group.
  useLayoutEffect(toTop, [results, toTop]);
  const drawn = [];
  for (let index = start; index < end; index += 1) {
    const row = rows[index];
    drawn.push(
      <div key={index} data-row={index} style={{ height: `${RESULT_ROW_REM}rem` }}>
        {row.kind === 'group' && <GroupHeading group={row.group} />}
        {row.kind === 'hit' && <HitRow row={row} content={content} />}
      </div>,
    );
  }
  return (
    <div
      ref={boxRef}
      onScroll={follow}
      tabIndex={0}
      aria-label="Search results"
      class="flex-1 min-h-0 overflow-auto outline-none"
    >
      <div style={listStyle}>{drawn}</div>
    </div>
  );
}

export function SearchPage() {
  const { session } = useSession();
  const [text, setText] = useState('');
  const [results, setResults] = useState([]);
  const [searching, setSearching] = useState(false);
  const [searched, setSearched] = useState(false);
  const field = useRef(null);
  useEffect(() => field.current?.focus(), []);
  useShortcut('find', () => focusAndSelect(field.current));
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
    <PageFrame title="Search" maxWidth="56rem" fill>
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

      {results.length > 0 && <Results results={results} content={text} />}
    </PageFrame>
  );
}
