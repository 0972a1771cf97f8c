import { useState } from 'preact/hooks';
import { getConfig, getSession, resolveVersion } from '../../api/commands.js';
import { damagedTextOf } from '../../lib/damaged.js';
import { askYesNo } from '../../lib/questions.js';
import { useCall } from '../../lib/useCall.js';
import { useSession } from '../../session.jsx';
import { discardQuestion, keepQuestion } from '../../lib/otherVersions.js';
import { treeTextOf } from './configFile.js';

/**
 * The other versions of the shown configuration: the one in view instead of it (read only), and
 * keeping or discarding one, each after a question. `takeSaved` takes the project, the
 * environment and the configuration as the back end answers after a change.
 */
export function useOtherVersions({ project, environment, config, takeSaved }) {
  const { updateProjects } = useSession();
  const [viewed, setViewed] = useState(null);
  const { busy, error, run } = useCall();

  const view = async (version) => {
    const shown = await run(() => getConfig(project, environment, version.id), 'Failed to load the other version');
    if (shown.ok) {
      setViewed({ id: version.id, config: shown.value, dataText: treeTextOf(shown.value), over: config });
    }
  };

  const resolve = async (version, keep) => {
    const damaged = damagedTextOf(config) !== null;
    const question = (keep ? keepQuestion : discardQuestion)(project, environment, version, damaged);
    if (!(await askYesNo(question))) return;
    // A damaged configuration has no time of its own to hold the change to.
    const expectedUpdatedAt = damaged ? undefined : config.updated_at;
    await run(
      async () => {
        takeSaved(
          project,
          environment,
          await resolveVersion(project, environment, version.id, keep, expectedUpdatedAt),
        );
        // The counts and marks of the project list follow the folder.
        const fresh = await getSession();
        if (fresh) updateProjects(fresh.projects);
      },
      keep ? 'Failed to keep the version' : 'Failed to discard the version',
    );
  };

  // A version stays in view only over the configuration it was opened from: another one, or this
  // one loaded again, is shown as it is.
  const inView = viewed !== null && viewed.over === config ? viewed : null;

  return {
    versions: config?.other_versions ?? [],
    viewed: inView,
    busy,
    error,
    view,
    back: () => setViewed(null),
    keep: (version) => resolve(version, true),
    discard: (version) => resolve(version, false),
  };
}
