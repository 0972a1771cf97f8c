import { FolderKey, LoaderCircle, Search } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { searchConfigs } from '../../api/commands.js';
import { EnvBadge } from '../../components/EnvBadge.jsx';
import { accentButtonClass, fieldClass } from '../../components/ui.js';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';
import { groupResults, highlight, valueText } from './results.js';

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
  useEffect(() => field.current?.focus(), []);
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

  const groups = groupResults(results);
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
        {groups.map((group, index) => (
          <ResultGroup key={group.id} group={group} content={text} index={index} />
        ))}
      </div>
    </PageFrame>
  );
}
