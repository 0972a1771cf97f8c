import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { deleteEnvironment, deleteProperty, getConfig, updateConfigRaw, updateProperty } from '../../api/commands.js';
import { configsAddress } from '../../lib/addresses.js';
import { copyText } from '../../lib/clipboard.js';
import { failureText } from '../../lib/failures.js';
import { askYesNo } from '../../lib/questions.js';
import { canWrite, isAdmin } from '../../lib/roles.js';
import { useTimedValue } from '../../lib/useTimedValue.js';
import { useSession } from '../../session.jsx';
import { exportFolderOf } from '../../storage.js';
import { downloadConfig, exportConfig, exportTextOf } from './configFile.js';
import { removalQuestion } from '../../lib/otherVersions.js';
import { rawTextRefusal } from './rawText.js';

const NOTICE_MS = 4000;
const COPIED_MS = 2000;

function startingSelection() {
  const query = new URLSearchParams(globalThis.location?.search ?? '');
  return { project: query.get('project') ?? '', environment: query.get('env') ?? '' };
}

/**
 * The Configs page's state and actions: the selection (mirrored in the address), the shown
 * configuration and its calls, the Advanced Edit panel, and the copy, file and notice marks.
 */
export function useConfigPage() {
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
  const [rawError, setRawError] = useState('');
  const [rawSaving, setRawSaving] = useState(false);
  const [notice, showNotice] = useTimedValue('', NOTICE_MS);
  const [deleting, setDeleting] = useState(false);

  // The panel's text area is left to itself while the user types (a large document would
  // otherwise be drawn again on every key); its text is read on Save, and kept here while
  // the panel is out of sight (a load, another selection).
  const rawTextRef = useRef('');
  const rawAreaRef = useRef(null);
  const bindRawArea = useCallback((area) => {
    if (area) {
      area.value = rawTextRef.current;
      rawAreaRef.current = area;
    } else if (rawAreaRef.current) {
      rawTextRef.current = rawAreaRef.current.value;
      rawAreaRef.current = null;
    }
  }, []);
  const typedRawText = () => (rawAreaRef.current ? rawAreaRef.current.value : rawTextRef.current);

  // The tree's operations stay the same functions across draws and read the
  // selection and document through this.
  const currentRef = useRef(null);
  useLayoutEffect(() => {
    currentRef.current = { project, environment, config };
  });

  const load = useCallback(async () => {
    const { project: name, environment: env } = currentRef.current;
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
    const { project: name, environment: env, config: shown } = currentRef.current;
    if (!shown) return;
    try {
      setConfig(await updateProperty(name, env, keyPath, text));
    } catch (failure) {
      setError(failureText(failure, 'Failed to update property'));
    }
  }, []);

  const onDelete = useCallback(async (keyPath) => {
    const { project: name, environment: env, config: shown } = currentRef.current;
    if (!shown) return;
    setError('');
    try {
      setConfig(await deleteProperty(name, env, keyPath));
    } catch (failure) {
      setError(failureText(failure, 'Failed to delete property'));
    }
  }, []);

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
    rawTextRef.current = exportTextOf(config);
    setRawError('');
    setRawEditing(true);
  };

  const cancelAdvanced = () => {
    setRawEditing(false);
    setRawError('');
  };

  const saveAdvanced = async () => {
    setRawError('');
    const text = typedRawText();
    const refusal = rawTextRefusal(text);
    if (refusal) {
      setRawError(refusal);
      return;
    }
    setRawSaving(true);
    try {
      setConfig(await updateConfigRaw(project, environment, text, config.updated_at));
      setRawEditing(false);
    } catch (failure) {
      setRawError(failureText(failure, 'Failed to save config'));
    } finally {
      setRawSaving(false);
    }
  };

  const copyAll = () => {
    if (!config) return;
    copyText(exportTextOf(config)).then(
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
    showOutcome(await how(project, environment, exportTextOf(config)));
  };

  const deleteWhole = async () => {
    if (!project || !environment) return;
    const question = removalQuestion(project, environment, config?.other_versions?.length ?? 0);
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
    replaceConfig: setConfig,
    loading,
    shown: config !== null && !loading,
    error,
    notice,
    copied,
    deleting,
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
    advanced: {
      editing: rawEditing,
      bindArea: bindRawArea,
      error: rawError,
      saving: rawSaving,
      open: openAdvanced,
      cancel: cancelAdvanced,
      save: saveAdvanced,
    },
  };
}
