import { copyText } from '../../lib/clipboard.js';
import { useTimedValue } from '../../lib/useTimedValue.js';
import { exportFolderOf } from '../../storage.js';
import { clipboardRefusal, downloadConfig, exactTextFailure, exportConfig, exportTextOf } from './configFile.js';

const COPIED_MS = 2000;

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
 * The shown document leaving the page: Copy all, Download and Export, with the copied mark.
 * They leave the error line as it is and write only their own failure to it.
 */
export function useConfigFiles({ project, environment, config }, { setError, showNotice }) {
  const [copied, showCopied] = useTimedValue(false, COPIED_MS);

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

  return {
    exportFolder: project ? exportFolderOf(project) : null,
    copied,
    copyAll,
    download: () => saveFile(downloadConfig),
    exportFile: () => saveFile(exportConfig),
  };
}
