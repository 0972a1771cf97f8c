import { Check, CodeXml, Copy, Download, RefreshCw, Search, Share2, Trash2 } from 'lucide-preact';
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { deleteEnvironment, deleteProperty, getConfig, updateConfigRaw, updateProperty } from '../../api/commands.js';
import { EnvBadge } from '../../components/EnvBadge.jsx';
import { JsonTree } from '../../components/tree/JsonTree.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { configsAddress } from '../../lib/addresses.js';
import { copyText } from '../../lib/clipboard.js';
import { canSeeEnvironment, sortByEnvironmentOrder } from '../../lib/environments.js';
import { askYesNo } from '../../lib/questions.js';
import { canWrite } from '../../lib/roles.js';
import { useTimedValue } from '../../lib/useTimedValue.js';
import { useSession } from '../../session.jsx';
import { exportFolderOf } from '../../storage.js';
import { AdvancedEditPanel } from './AdvancedEditPanel.jsx';
import { downloadConfig, exportConfig, exportTextOf } from './configFile.js';
import { rawTextRefusal } from './rawText.js';
import { ErrorLine, NoticeLine } from './StatusLines.jsx';

const NOTICE_MS = 4000;
const COPIED_MS = 2000;

const failureText = (failure, fallback) => (typeof failure === 'string' ? failure : fallback);

function startingSelection() {
  const query = new URLSearchParams(globalThis.location?.search ?? '');
  return { project: query.get('project') ?? '', environment: query.get('env') ?? '' };
}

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
  const { session, updateProjects } = useSession();
  const [, navigate] = useLocation();
  const [selection, setSelection] = useState(startingSelection);
  const { project, environment } = selection;
  const [config, setConfig] = useState(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const [filterText, setFilterText] = useState('');
  const [copied, showCopied] = useTimedValue(false, COPIED_MS);
  const [rawEditing, setRawEditing] = useState(false);
  const [rawText, setRawText] = useState('');
  const [rawError, setRawError] = useState('');
  const [rawSaving, setRawSaving] = useState(false);
  const [notice, showNotice] = useTimedValue('', NOTICE_MS);
  const [deleting, setDeleting] = useState(false);

  // The tree's operations stay the same functions across draws and read the
  // selection and document through this.
  const current = useRef(null);
  current.current = { project, environment, config };

  const load = useCallback(async () => {
    const { project: name, environment: env } = current.current;
    if (!name || !env) return;
    setLoading(true);
    setError('');
    try {
      setConfig(await getConfig(name, env));
    } catch (failure) {
      setError(failureText(failure, 'Failed to load config'));
      setConfig(null);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    load();
  }, [project, environment, load]);

  const onEdit = useCallback(async (keyPath, text) => {
    const { project: name, environment: env, config: shown } = current.current;
    if (!shown) return;
    try {
      setConfig(await updateProperty(name, env, keyPath, text));
    } catch (failure) {
      setError(failureText(failure, 'Failed to update property'));
    }
  }, []);

  const onDelete = useCallback(async (keyPath) => {
    const { project: name, environment: env, config: shown } = current.current;
    if (!shown) return;
    setError('');
    try {
      setConfig(await deleteProperty(name, env, keyPath));
    } catch (failure) {
      setError(failureText(failure, 'Failed to delete property'));
    }
  }, []);

  if (!session) return null;
  const { role } = session.user;
  const mayEdit = canWrite(role);
  const isAdmin = role === 'admin';
  const entry = session.projects.find((candidate) => candidate.name === project);
  const exportFolder = project ? exportFolderOf(project) : null;

  const selectProject = (name) => {
    setSelection({ project: name, environment: '' });
    setConfig(null);
    navigate(configsAddress(name, ''));
  };

  const selectEnvironment = (name) => {
    setSelection({ project, environment: name });
    navigate(configsAddress(project, name));
  };

  const openAdvanced = () => {
    setRawText(exportTextOf(config.data));
    setRawError('');
    setRawEditing(true);
  };

  const cancelAdvanced = () => {
    setRawEditing(false);
    setRawError('');
  };

  const saveAdvanced = async () => {
    setRawError('');
    const refusal = rawTextRefusal(rawText);
    if (refusal) {
      setRawError(refusal);
      return;
    }
    setRawSaving(true);
    try {
      setConfig(await updateConfigRaw(project, environment, rawText));
      setRawEditing(false);
    } catch (failure) {
      setRawError(failureText(failure, 'Failed to save config'));
    } finally {
      setRawSaving(false);
    }
  };

  const copyAll = () => {
    if (!config) return;
    copyText(exportTextOf(config.data)).then(
      () => showCopied(true),
      () => {},
    );
  };

  const showOutcome = (outcome) => {
    if (outcome.copied) showCopied(true);
    if (outcome.notice) showNotice(outcome.notice);
    if (outcome.error) setError(outcome.error);
  };

  const saveFile = async (how) => {
    if (!config) return;
    showOutcome(await how(project, environment, exportTextOf(config.data)));
  };

  const deleteWhole = async () => {
    if (!project || !environment) return;
    const question = `Delete the entire "${environment}" config for "${project}"?\n\nThis cannot be undone.`;
    if (!(await askYesNo(question))) return;
    setDeleting(true);
    setError('');
    try {
      updateProjects(await deleteEnvironment(project, environment));
      setConfig(null);
      setSelection({ project, environment: '' });
      navigate(configsAddress(project, ''));
      showNotice(`Deleted ${project} / ${environment}`);
    } catch (failure) {
      setError(failureText(failure, 'Failed to delete environment'));
    } finally {
      setDeleting(false);
    }
  };

  const shown = config !== null && !loading;

  return (
    <PageFrame title="Configs" maxWidth="64rem" fill>
      <div class="flex flex-1 min-h-0 flex-col gap-5">
        <section>
          <h2 class="mb-2 text-xs font-medium uppercase tracking-wider text-vault-400">Project</h2>
          <ProjectButtons projects={session.projects} selected={project} onSelect={selectProject} />
        </section>

        {entry && (
          <section>
            <h2 class="mb-2 text-xs font-medium uppercase tracking-wider text-vault-400">Environment</h2>
            <div class="flex flex-wrap gap-2">
              {sortByEnvironmentOrder(entry.environments).map((env) => (
                <EnvBadge
                  key={env.name}
                  name={env.name}
                  propertyCount={env.property_count}
                  selected={env.name === environment}
                  locked={!canSeeEnvironment(role, env.name)}
                  onClick={() => selectEnvironment(env.name)}
                />
              ))}
            </div>
          </section>
        )}

        {loading && (
          <div class="flex justify-center py-10" aria-label="Loading">
            <RefreshCw size={20} class="animate-spin text-vault-400" aria-hidden="true" />
          </div>
        )}

        {error && <ErrorLine>{error}</ErrorLine>}

        {shown && (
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
                    type="text"
                    value={filterText}
                    onInput={(event) => setFilterText(event.currentTarget.value)}
                    placeholder="Filter properties..."
                    spellcheck={false}
                    class="w-48 h-8 bg-vault-950 border border-vault-700 rounded-lg pl-8 pr-2 text-xs text-vault-100 outline-none focus:border-accent/50"
                  />
                </label>
                {mayEdit && !rawEditing && (
                  <button
                    type="button"
                    onClick={openAdvanced}
                    title="Advanced edit — replace the whole config at once"
                    class={toolButton}
                  >
                    <CodeXml size={14} aria-hidden="true" />
                    Advanced
                  </button>
                )}
                <button type="button" onClick={copyAll} title="Copy all as JSON" class={toolButton}>
                  {copied ? <Check size={14} class="text-success" aria-hidden="true" /> : <Copy size={14} aria-hidden="true" />}
                </button>
                <button
                  type="button"
                  onClick={() => saveFile(downloadConfig)}
                  title={
                    exportFolder
                      ? `Download (quick save to ${exportFolder})`
                      : 'Download — pick a save location on first use'
                  }
                  aria-label="Download"
                  class={toolButton}
                >
                  <Download size={14} aria-hidden="true" />
                </button>
                <button
                  type="button"
                  onClick={() => saveFile(exportConfig)}
                  title="Export — choose folder and filename"
                  class={toolButton}
                >
                  <Share2 size={14} aria-hidden="true" />
                  Export
                </button>
                <button type="button" onClick={load} title="Refresh" class={toolButton}>
                  <RefreshCw size={14} aria-hidden="true" />
                </button>
                {isAdmin && (
                  <button
                    type="button"
                    onClick={deleteWhole}
                    disabled={deleting}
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
        {notice && !loading && <NoticeLine>{notice}</NoticeLine>}

        {shown &&
          (rawEditing ? (
              <AdvancedEditPanel
                text={rawText}
                onText={setRawText}
                error={rawError}
                saving={rawSaving}
                project={project}
                environment={environment}
                onCancel={cancelAdvanced}
                onSave={saveAdvanced}
              />
            ) : (
              <JsonTree
                class="min-h-36 overflow-auto rounded-xl border border-vault-800/40 bg-vault-900/50 p-3 animate-fade-in"
                data={config.data}
                editable={mayEdit}
                onEdit={onEdit}
                onDelete={onDelete}
                searchHighlight={filterText}
              />
            ))}

        {!shown && !loading && !error && (!project || !environment) && (
          <p class="py-10 text-center text-sm text-vault-400">Select a project and environment to view configs</p>
        )}
      </div>
    </PageFrame>
  );
}
