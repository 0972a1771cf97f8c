import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { deleteProperty, getConfig, updateProperty } from '../../api/commands.js';
import { useCall } from '../../lib/useCall.js';
import { treeTextOf } from './configFile.js';

/**
 * The configuration shown for the selection, and the calls whose reply replaces it: the load
 * (again whenever the selection changes) and the tree's value edits and removals. Their
 * failures go to the page's error line through `setError`: a load and a removal empty it as
 * they start, a value edit leaves it until it fails itself.
 */
export function useShownConfig({ project, environment }, setError) {
  const [config, setConfig] = useState(null);
  const loading = useCall({ setError });
  const removing = useCall({ setError });
  const editing = useCall({ setError, emptiesError: false });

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

  return {
    config,
    dataText: treeTextOf(config),
    loading: loading.busy,
    shown: config !== null && !loading.busy,
    current,
    replace: setConfig,
    load,
    onEdit,
    onDelete,
  };
}
