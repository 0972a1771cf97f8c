import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { deleteProperty, getConfig, updateProperty } from '../../api/commands.js';
import { withSavedCounts } from '../../lib/projectList.js';
import { useCall } from '../../lib/useCall.js';
import { useSession } from '../../session.jsx';
import { treeTextOf } from './configFile.js';

/**
 * The configuration shown for the selection, and the calls whose reply replaces it: the load
 * (again whenever the selection changes) and the tree's value edits and removals. Their
 * failures go to the page's error line through `setError`: a load and a removal empty it as
 * they start, a value edit leaves it until it fails itself. `takeSaved` shows the reply of
 * any save and puts its counts in the session's project list, for the badges and totals.
 */
export function useShownConfig({ project, environment }, setError) {
  const { updateProjects } = useSession();
  const [config, setConfig] = useState(null);
  const loading = useCall({ setError });
  const removing = useCall({ setError });
  const editing = useCall({ setError, emptiesError: false });

  const takeSaved = useCallback(
    (name, env, reply) => {
      setConfig(reply);
      updateProjects((projects) => withSavedCounts(projects, name, env, reply));
    },
    [updateProjects],
  );

  // The tree's operations stay the same functions across draws and read the
  // selection and document through this.
  const currentRef = useRef(null);
  useLayoutEffect(() => {
    currentRef.current = { project, environment, config };
  });
  const current = useCallback(() => currentRef.current, []);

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
      if (edited.ok) takeSaved(name, env, edited.value);
    },
    [runEdit, takeSaved],
  );

  const runRemoval = removing.run;
  const onDelete = useCallback(
    async (keyPath) => {
      const { project: name, environment: env, config: shown } = currentRef.current;
      if (!shown) return;
      const removed = await runRemoval(() => deleteProperty(name, env, keyPath), 'Failed to delete property');
      if (removed.ok) takeSaved(name, env, removed.value);
    },
    [runRemoval, takeSaved],
  );

  return {
    config,
    dataText: treeTextOf(config),
    loading: loading.busy,
    shown: config !== null && !loading.busy,
    current,
    replace: setConfig,
    takeSaved,
    load,
    onEdit,
    onDelete,
  };
}
