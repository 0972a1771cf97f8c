import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { deleteEnvironment, deleteProperty, getConfig, updateProperty } from '../../api/commands.js';
import { configsAddress } from '../../lib/addresses.js';
import { copyText } from '../../lib/clipboard.js';
import { askYesNo } from '../../lib/questions.js';
import { canWrite, isAdmin } from '../../lib/roles.js';
import { useCall } from '../../lib/useCall.js';
import { useTimedValue } from '../../lib/useTimedValue.js';
import { useSession } from '../../session.jsx';
import { exportFolderOf } from '../../storage.js';
import {
  clipboardRefusal,
  downloadConfig,
  exactTextFailure,
  exportConfig,
  exportTextOf,
  treeTextOf,
} from './configFile.js';
import { useAdvancedEdit } from './useAdvancedEdit.js';
import { removalQuestion } from '../../lib/otherVersions.js';

const NOTICE_MS = 4000;
const COPIED_MS = 2000;

function startingSelection() {
  const query = new URLSearchParams(globalThis.location?.search ?? '');
  return { project: query.get('project') ?? '', environment: query.get('env') ?? '' };
}

/** The document's export text, or null after putting the failure in the error line. */
function exportTextOr(config, setError) {
  try {
    return exportTextOf(config);
  } catch {
    setError(exactTextFailure);
    return null;
  }
}

/**
 * The Configs page's state and actions: the selection (mirrored in the address), the shown
 * configuration and its calls, and the copy, file and notice marks. Advanced Edit has
 * its own hook.
 */
export function useConfigPage() {
  const { session, updateProjects } = useSession();
  const [, navigate] = useLocation();
  const [selection, setSelection] = useState(startingSelection);
  const { project, environment } = selection;
  const [config, setConfig] = useState(null);
  const [error, setError] = useState('');
  const loading = useCall(setError);
  const deleting = useCall(setError);
  const removing = useCall(setError);
  const editing = useCall(setError);
  const [filterText, setFilterText] = useState('');
  const [copied, showCopied] = useTimedValue(false, COPIED_MS);
  const [notice, showNotice] = useTimedValue('', NOTICE_MS);

  // The tree's operations stay the same functions across draws and read the
  // selection and document through this.
  const currentRef = useRef(null);
  useLayoutEffect(() => {
    currentRef.current = { project, environment, config };
  });

  const advanced = useAdvancedEdit({ current: () => currentRef.current, onSaved: setConfig, onFailure: setError });

  const runLoad = loading.run;
  const load = useCallback(async () => {
    const { project: name, environment: env } = currentRef.current;
    if (!name || !env) return;
    const got = await runLoad(() => getConfig(name, env), 'Failed to load config');
    setConfig(got.ok ? got.value : null);
  }, [runLoad]);

  useEffect(() => {
    load();
  }, [project, environment, load]);

  const runEdit = editing.run;
  const onEdit = useCallback(
    async (keyPath, text) => {
      const { project: name, environment: env, config: shown } = currentRef.current;
      if (!shown) return;
      const edited = await runEdit(() => updateProperty(name, env, keyPath, text), 'Failed to update property');
      if (edited.ok) setConfig(edited.value);
    },
    [runEdit],
  );

  const runRemoval = removing.run;
  const onDelete = useCallback(
    async (keyPath) => {
      const { project: name, environment: env, config: shown } = currentRef.current;
      if (!shown) return;
      const removed = await runRemoval(() => deleteProperty(name, env, keyPath), 'Failed to delete property');
      if (removed.ok) setConfig(removed.value);
    },
    [runRemoval],
  );

  const selectProject = (name) => {
    setSelection({ project: name, environment: '' });
    setConfig(null);
    navigate(configsAddress(name, ''));
  };

  const selectEnvironment = (name) => {
    setSelection({ project, environment: name });
    navigate(configsAddress(project, name));
  };

  const copyAll = () => {
    if (!config) return;
    const text = exportTextOr(config, setError);
    if (text === null) return;
    copyText(text).then(
      () => showCopied(true),
      () => setError(clipboardRefusal),
    );
  };

  const showOutcome = (outcome) => {
    if (outcome.copied) showCopied(true);
    if (outcome.notice) showNotice(outcome.notice);
    if (outcome.error) setError(outcome.error);
  };

  const saveFile = async (how) => {
    if (!config) return;
    const text = exportTextOr(config, setError);
    if (text === null) return;
    showOutcome(await how(project, environment, text));
  };

  const deleteWhole = async () => {
    if (!project || !environment) return;
    const question = removalQuestion(project, environment, config?.other_versions?.length ?? 0);
    if (!(await askYesNo(question))) return;
    const deleted = await deleting.run(() => deleteEnvironment(project, environment), 'Failed to delete environment');
    if (!deleted.ok) return;
    updateProjects(deleted.value);
    setConfig(null);
    setSelection({ project, environment: '' });
    navigate(configsAddress(project, ''));
    showNotice(`Deleted ${project} / ${environment}`);
  };

  const role = session?.user.role;
  return {
    session,
    role,
    mayEdit: canWrite(role),
    admin: isAdmin(role),
    project,
    environment,
    entry: session?.projects.find((candidate) => candidate.name === project),
    exportFolder: project ? exportFolderOf(project) : null,
    config,
    dataText: treeTextOf(config),
    loading: loading.busy,
    shown: config !== null && !loading.busy,
    replaceConfig: setConfig,
    error,
    notice,
    copied,
    deleting: deleting.busy,
    filterText,
    setFilterText,
    selectProject,
    selectEnvironment,
    load,
    onEdit,
    onDelete,
    copyAll,
    download: () => saveFile(downloadConfig),
    exportFile: () => saveFile(exportConfig),
    deleteWhole,
    advanced,
  };
}
