import { Check, ChevronRight, Clock, Package, Pencil, X } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { EnvBadge } from '../../components/EnvBadge.jsx';
import { canSeeEnvironment, sortByEnvironmentOrder } from '../../lib/environments.js';
import { saveOrCancel } from '../../lib/keys.js';

const iconButton = 'p-1 rounded-lg transition-colors disabled:opacity-50 disabled:cursor-not-allowed';

const createdDate = (createdAt) => new Date(createdAt).toLocaleDateString();

function RenameField({ name, busy, onName, onSave, onCancel }) {
  const field = useRef(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <div class="flex min-w-0 flex-1 items-center gap-1.5">
      <input
        ref={field}
        type="text"
        value={name}
        disabled={busy}
        onInput={(event) => onName(event.currentTarget.value)}
        onKeyDown={saveOrCancel(onSave, onCancel)}
        spellcheck={false}
        aria-label="Project name"
        class="min-w-0 flex-1 bg-vault-950 border border-accent/50 focus:border-accent rounded-lg px-2 py-0.5 text-[15px] font-semibold text-vault-100 outline-none"
      />
      <button
        type="button"
        title="Save"
        disabled={busy}
        onClick={onSave}
        class={`${iconButton} text-accent hover:bg-accent/20`}
      >
        <Check size={16} aria-hidden="true" />
      </button>
      <button
        type="button"
        title="Cancel"
        disabled={busy}
        onClick={onCancel}
        class={`${iconButton} text-vault-400 hover:text-vault-100 hover:bg-vault-800`}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}

export function ProjectCard({ project, userRole, canRename, onRename, onEnvClick, delay }) {
  const [renaming, setRenaming] = useState(false);
  const [name, setName] = useState(project.name);
  const [busy, setBusy] = useState(false);

  const cancel = () => {
    setRenaming(false);
    setName(project.name);
  };

  const save = async () => {
    const trimmed = name.trim();
    if (!trimmed || trimmed === project.name) {
      cancel();
      return;
    }
    setBusy(true);
    try {
      await onRename(project.name, trimmed);
    } finally {
      setBusy(false);
    }
  };

  return (
    <article
      style={{ animationDelay: `${delay}ms` }}
      class="p-5 rounded-xl bg-vault-900/50 border border-vault-800/40 transition-colors hover:border-vault-700/60 animate-slide-up"
    >
      <div class="flex items-center gap-3">
        <div class="p-2 rounded-lg bg-accent/10 text-accent shrink-0">
          <Package size={16} aria-hidden="true" />
        </div>
        <div class="min-w-0 flex-1">
          {renaming ? (
            <RenameField name={name} busy={busy} onName={setName} onSave={save} onCancel={cancel} />
          ) : (
            <div class="flex min-w-0 items-center gap-1.5">
              <h3 class="truncate text-[15px] font-semibold text-vault-100" title={project.name}>
                {project.name}
              </h3>
              {canRename && (
                <button
                  type="button"
                  title="Rename project"
                  onClick={() => setRenaming(true)}
                  class={`${iconButton} shrink-0 text-vault-500 hover:text-accent hover:bg-vault-800`}
                >
                  <Pencil size={12} aria-hidden="true" />
                </button>
              )}
            </div>
          )}
          <div class="mt-0.5 flex items-center gap-1 text-xs text-vault-500">
            <Clock size={12} aria-hidden="true" />
            <span>Created {createdDate(project.created_at)}</span>
          </div>
        </div>
        <ChevronRight size={16} class="shrink-0 text-vault-600" aria-hidden="true" />
      </div>
      <div class="mt-4 flex flex-wrap gap-2">
        {sortByEnvironmentOrder(project.environments).map((env) => (
          <EnvBadge
            key={env.name}
            name={env.name}
            propertyCount={env.property_count}
            otherVersions={env.other_versions}
            damaged={env.damaged === true}
            locked={!canSeeEnvironment(userRole, env.name)}
            onClick={() => onEnvClick(env.name)}
          />
        ))}
      </div>
    </article>
  );
}
