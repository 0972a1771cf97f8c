import { Check, CodeXml, Copy, Download, RefreshCw, Search, Share2, Trash2 } from 'lucide-preact';
import { useRef, useState } from 'preact/hooks';
import { EnvBadge } from '../../components/EnvBadge.jsx';
import { IconButton } from '../../components/IconButton.jsx';
import { JsonTree } from '../../components/tree/JsonTree.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { canSeeEnvironment, sortByEnvironmentOrder } from '../../lib/environments.js';
import { focusAndSelect, useShortcut, withShortcut } from '../../lib/shortcuts.js';
import { AdvancedEditPanel } from './AdvancedEditPanel.jsx';
import { DamagedNotice } from './DamagedNotice.jsx';
import { OtherVersionsNotice } from './OtherVersionsNotice.jsx';
import { shownParts } from './shownParts.js';
import { ErrorLine, NoticeLine } from './StatusLines.jsx';
import { useConfigPage } from './useConfigPage.js';
import { useOtherVersions } from './useOtherVersions.js';

function ProjectButtons({ projects, selected, onSelect }) {
  return (
    <div class="flex flex-wrap gap-2">
      {projects.map((project) => {
        const active = project.name === selected;
        return (
          <button
            key={project.name}
            type="button"
            title={project.name}
            onClick={() => onSelect(project.name)}
            class={`max-w-64 truncate px-3 py-1.5 rounded-lg border text-sm font-medium transition-colors ${
              active
                ? 'bg-accent/10 border-accent/30 text-accent'
                : 'bg-vault-900/50 border-vault-800/60 text-vault-300 hover:text-vault-100 hover:bg-vault-800/40'
            }`}
          >
            {project.name}
          </button>
        );
      })}
    </div>
  );
}

export function ConfigsPage() {
  const page = useConfigPage();
  const { session, role, selection, view, files, advanced } = page;
  const { project, environment } = selection;
  const { config } = view;
  const filter = useRef(null);
  const [filterText, setFilterText] = useState('');
  useShortcut('find', () => focusAndSelect(filter.current));
  const versions = useOtherVersions({ project, environment, config, takeSaved: view.takeSaved });
  if (!session) return null;
  const parts = view.shown ? shownParts(config, versions.viewed !== null, role) : null;

  return (
    <PageFrame title="Configs" maxWidth="64rem" fill>
      <div class="flex flex-1 min-h-0 flex-col gap-5">
        <section>
          <h2 class="mb-2 text-xs font-medium uppercase tracking-wider text-vault-400">Project</h2>
          <ProjectButtons projects={session.projects} selected={project} onSelect={selection.selectProject} />
        </section>

        {selection.entry && (
          <section>
            <h2 class="mb-2 text-xs font-medium uppercase tracking-wider text-vault-400">Environment</h2>
            <div class="flex flex-wrap gap-2">
              {sortByEnvironmentOrder(selection.entry.environments).map((env) => (
                <EnvBadge
                  key={env.name}
                  name={env.name}
                  propertyCount={env.property_count}
                  otherVersions={env.other_versions}
                  damaged={env.damaged === true}
                  selected={env.name === environment}
                  locked={!canSeeEnvironment(role, env.name)}
                  onClick={() => selection.selectEnvironment(env.name)}
                />
              ))}
            </div>
          </section>
        )}

        {view.loading && (
          <div class="flex justify-center py-10" aria-label="Loading">
            <RefreshCw size={20} class="animate-spin text-vault-400" aria-hidden="true" />
          </div>
        )}

        {page.error && <ErrorLine>{page.error}</ErrorLine>}

        {view.shown && (
          <div class="flex flex-wrap items-center justify-between gap-3">
            <div class="min-w-0 text-xs text-vault-400">
              {parts.counts && (
                <>
                  <div class="text-sm font-medium text-vault-200">{config.property_count} properties</div>
                  <div>Updated {new Date(config.updated_at).toLocaleString()}</div>
                </>
              )}
            </div>
            <div class="flex flex-wrap items-center gap-2">
              {parts.filter && (
                <label class="relative">
                  <Search
                    size={14}
                    class="absolute left-2.5 top-1/2 -translate-y-1/2 text-vault-500 pointer-events-none"
                    aria-hidden="true"
                  />
                  <input
                    ref={filter}
                    type="text"
                    title={withShortcut('Filter properties', 'find')}
                    value={filterText}
                    onInput={(event) => setFilterText(event.currentTarget.value)}
                    placeholder="Filter properties..."
                    spellcheck={false}
                    class="w-48 h-8 bg-vault-950 border border-vault-700 rounded-lg pl-8 pr-2 text-xs text-vault-100 outline-none focus:border-accent/50"
                  />
                </label>
              )}
              {parts.advanced && !advanced.editing && (
                <IconButton
                  icon={CodeXml}
                  onClick={advanced.open}
                  title="Advanced edit — replace the whole config at once"
                >
                  Advanced
                </IconButton>
              )}
              {parts.files && (
                <>
                  <IconButton
                    icon={files.copied ? Check : Copy}
                    iconClass={files.copied ? 'text-success' : undefined}
                    onClick={files.copyAll}
                    title="Copy all as JSON"
                  />
                  <IconButton
                    icon={Download}
                    onClick={files.download}
                    title={
                      files.exportFolder
                        ? `Download (quick save to ${files.exportFolder})`
                        : 'Download — pick a save location on first use'
                    }
                    aria-label="Download"
                  />
                  <IconButton icon={Share2} onClick={files.exportFile} title="Export — choose folder and filename">
                    Export
                  </IconButton>
                </>
              )}
              <IconButton icon={RefreshCw} onClick={view.load} title="Refresh" />
              {parts.remove && (
                <IconButton
                  icon={Trash2}
                  onClick={page.deletion.deleteWhole}
                  disabled={page.deletion.deleting}
                  title={`Delete entire "${environment}" config — cannot be undone`}
                  aria-label="Delete entire config"
                  class="hover:text-danger"
                />
              )}
            </div>
          </div>
        )}

        {/* Also after a whole deletion, which leaves no configuration shown. */}
        {page.notice && !view.loading && <NoticeLine>{page.notice}</NoticeLine>}

        {parts?.damaged && <DamagedNotice text={parts.damaged} otherVersions={versions.versions.length} role={role} />}

        {view.shown && <OtherVersionsNotice state={versions} mayResolve={parts.resolve} />}

        {view.shown &&
          (advanced.editing && parts.advanced ? (
            <AdvancedEditPanel
              bindArea={advanced.bindArea}
              error={advanced.error}
              saving={advanced.saving}
              project={project}
              environment={environment}
              onCancel={advanced.cancel}
              onSave={advanced.save}
            />
          ) : (
            parts.tree && (
              <JsonTree
                class="min-h-24 overflow-auto rounded-xl border border-vault-800/40 bg-vault-900/50 p-3 animate-fade-in"
                data={versions.viewed ? versions.viewed.config.data : config.data}
                dataText={versions.viewed ? versions.viewed.dataText : view.dataText}
                editable={parts.editable}
                onEdit={view.onEdit}
                onDelete={view.onDelete}
                searchHighlight={filterText}
              />
            )
          ))}

        {!view.shown && !view.loading && !page.error && (!project || !environment) && (
          <p class="py-10 text-center text-sm text-vault-400">Select a project and environment to view configs</p>
        )}
      </div>
    </PageFrame>
  );
}
