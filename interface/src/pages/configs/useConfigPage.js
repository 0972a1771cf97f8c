import { useState } from 'preact/hooks';
import { deleteEnvironment } from '../../api/commands.js';
import { removalQuestion } from '../../lib/otherVersions.js';
import { askYesNo } from '../../lib/questions.js';
import { useCall } from '../../lib/useCall.js';
import { useTimedValue } from '../../lib/useTimedValue.js';
import { useSession } from '../../session.jsx';
import { useAdvancedEdit } from './useAdvancedEdit.js';
import { useConfigFiles } from './useConfigFiles.js';
import { useConfigSelection } from './useConfigSelection.js';
import { useShownConfig } from './useShownConfig.js';

const NOTICE_MS = 4000;

/**
 * The Configs page's state and actions, one part per job: the selection, the shown
 * configuration and its calls, the files, Advanced Edit, and here the whole deletion and
 * the error and notice lines that the parts share.
 */
export function useConfigPage() {
  const { session, updateProjects } = useSession();
  const [error, setError] = useState('');
  const [notice, showNotice] = useTimedValue('', NOTICE_MS);
  const chosen = useConfigSelection();
  const view = useShownConfig(chosen, setError);
  const { project, environment } = chosen;
  const { config } = view;
  const files = useConfigFiles({ project, environment, config }, { setError, showNotice });
  const advanced = useAdvancedEdit({ current: view.current, onSaved: view.takeSaved, onFailure: setError });
  const deleting = useCall({ setError });

  const selection = {
    project,
    environment,
    entry: session?.projects.find((candidate) => candidate.name === project),
    selectProject: (name) => {
      chosen.selectProject(name);
      view.replace(null);
    },
    selectEnvironment: chosen.selectEnvironment,
  };

  const deleteWhole = async () => {
    if (!project || !environment) return;
    const question = removalQuestion(project, environment, config?.other_versions?.length ?? 0);
    if (!(await askYesNo(question))) return;
    const deleted = await deleting.run(() => deleteEnvironment(project, environment), 'Failed to delete environment');
    if (!deleted.ok) return;
    updateProjects(deleted.value);
    view.replace(null);
    chosen.selectProject(project);
    showNotice(`Deleted ${project} / ${environment}`);
  };

  const role = session?.user.role;
  return {
    session,
    role,
    selection,
    view,
    files,
    error,
    notice,
    deletion: { deleting: deleting.busy, deleteWhole },
    advanced,
  };
}
