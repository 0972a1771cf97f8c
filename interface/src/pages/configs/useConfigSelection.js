import { useState } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { configsAddress } from '../../lib/addresses.js';

function startingSelection() {
  const query = new URLSearchParams(globalThis.location?.search ?? '');
  return { project: query.get('project') ?? '', environment: query.get('env') ?? '' };
}

/**
 * The Configs page's project and environment: taken from the address once, when the page
 * opens, and written back to it, each change a new history entry.
 */
export function useConfigSelection() {
  const [, navigate] = useLocation();
  const [selection, setSelection] = useState(startingSelection);
  const { project, environment } = selection;

  const select = (name, env) => {
    setSelection({ project: name, environment: env });
    navigate(configsAddress(name, env));
  };

  return {
    project,
    environment,
    selectProject: (name) => select(name, ''),
    selectEnvironment: (name) => select(project, name),
  };
}
