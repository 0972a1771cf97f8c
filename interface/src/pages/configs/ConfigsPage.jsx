import { Check, CodeXml, Copy, Download, RefreshCw, Search, Share2, Trash2 } from 'lucide-preact';
import { useRef } from 'preact/hooks';
import { EnvBadge } from '../../components/EnvBadge.jsx';
import { JsonTree } from '../../components/tree/JsonTree.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { canSeeEnvironment, sortByEnvironmentOrder } from '../../lib/environments.js';
import { focusAndSelect, useShortcut, withShortcut } from '../../lib/shortcuts.js';
import { AdvancedEditPanel } from './AdvancedEditPanel.jsx';
import { OtherVersionsNotice } from './OtherVersionsNotice.jsx';
import { ErrorLine, NoticeLine } from './StatusLines.jsx';
import { useConfigPage } from './useConfigPage.js';
import { useOtherVersions } from './useOtherVersions.js';

const toolButton =
  'inline-flex items-center justify-center gap-1.5 h-8 px-2 rounded-lg border border-vault-700 bg-vault-800 text-xs font-medium text-vault-200 transition-colors hover:bg-vault-700 disabled:opacity-50 disabled:cursor-not-allowed';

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
  const { session, role, project, environment, config, advanced } = page;
  const filter = useRef(null);
  useShortcut('find', () => focusAndSelect(filter.current));
  const versions = useOtherVersions(page);
  if (!session) return null;

  return (
    <PageFrame title="Configs" maxWidth="64rem" fill>
      <div class="flex flex-1 min-h-0 flex-col gap-5">
        <section>
          <h2 class="mb-2 text-xs font-medium uppercase tracking-wider text-vault-400">Project</h2>
          <ProjectButtons projects={session.projects} selected={project} onSelect={page.selectProject} />
        </section>

        {page.entry && (
          <section>
            <h2 class="mb-2 text-xs font-medium uppercase tracking-wider text-vault-400">Environment</h2>
            <div class="flex flex-wrap gap-2">
              {sortByEnvironmentOrder(page.entry.environments).map((env) => (
                <EnvBadge
                  key={env.name}
                  name={env.name}
                  propertyCount={env.property_count}
                  otherVersions={env.other_versions}
                  selected={env.name === environment}
                  locked={!canSeeEnvironment(role, env.name)}
                  onClick={() => page.selectEnvironment(env.name)}
                />
              ))}
            </div>
          </section>
        )}

        {page.loading && (
          <div class="flex justify-center py-10" aria-label="Loading">
            <RefreshCw size={20} class="animate-spin text-vault-400" aria-hidden="true" />
          </div>
        )}

        {page.error && <ErrorLine>{page.error}</ErrorLine>}

        {page.shown && (
          <div class="flex flex-wrap items-center justify-between gap-3">
            <div class="min-w-0 text-xs text-vault-400">
              <div class="text-sm font-medium text-vault-200">{config.property_count} properties</div>
              <div>Updated {new Date(config.updated_at).toLocaleString()}</div>
            </div>
            <div class="flex flex-wrap items-center gap-2">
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
                  value={page.filterText}
                  onInput={(event) => page.setFilterText(event.currentTarget.value)}
                  placeholder="Filter properties..."
                  spellcheck={false}
                  class="w-48 h-8 bg-vault-950 border border-vault-700 rounded-lg pl-8 pr-2 text-xs text-vault-100 outline-none focus:border-accent/50"
                />
              </label>
              {page.mayEdit && !advanced.editing && (
                <button
                  type="button"
                  onClick={advanced.open}
                  title="Advanced edit — replace the whole config at once"
                  class={toolButton}
                >
                  <CodeXml size={14} aria-hidden="true" />
                  Advanced
                </button>
              )}
              <button type="button" onClick={page.copyAll} title="Copy all as JSON" class={toolButton}>
                {page.copied ? (
                  <Check size={14} class="text-success" aria-hidden="true" />
                ) : (
                  <Copy size={14} aria-hidden="true" />
                )}
              </button>
              <button
                type="button"
                onClick={page.download}
                title={
                  page.exportFolder
                    ? `Download (quick save to ${page.exportFolder})`
                    : 'Download — pick a save location on first use'
                }
                aria-label="Download"
                class={toolButton}
              >
                <Download size={14} aria-hidden="true" />
              </button>
              <button
                type="button"
                onClick={page.exportFile}
                title="Export — choose folder and filename"
                class={toolButton}
              >
                <Share2 size={14} aria-hidden="true" />
                Export
              </button>
              <button type="button" onClick={page.load} title="Refresh" class={toolButton}>
                <RefreshCw size={14} aria-hidden="true" />
              </button>
              {page.admin && (
                <button
                  type="button"
                  onClick={page.deleteWhole}
                  disabled={page.deleting}
                  title={`Delete entire "${environment}" config — cannot be undone`}
                  aria-label="Delete entire config"
                  class={`${toolButton} hover:text-danger`}
                >
                  <Trash2 size={14} aria-hidden="true" />
                </button>
              )}
            </div>
          </div>
        )}

        {/* Also after a whole deletion, which leaves no configuration shown. */}
        {page.notice && !page.loading && <NoticeLine>{page.notice}</NoticeLine>}

        {page.shown && <OtherVersionsNotice state={versions} mayResolve={page.mayEdit} />}

        {page.shown &&
          (advanced.editing ? (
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
            <JsonTree
              class="min-h-24 overflow-auto rounded-xl border border-vault-800/40 bg-vault-900/50 p-3 animate-fade-in"
              data={versions.viewed ? versions.viewed.config.data : config.data}
              dataText={versions.viewed ? versions.viewed.dataText : page.dataText}
              editable={page.mayEdit && !versions.viewed}
              onEdit={page.onEdit}
              onDelete={page.onDelete}
              searchHighlight={page.filterText}
            />
          ))}

        {!page.shown && !page.loading && !page.error && (!project || !environment) && (
          <p class="py-10 text-center text-sm text-vault-400">Select a project and environment to view configs</p>
        )}
      </div>
    </PageFrame>
  );
}
