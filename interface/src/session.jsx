import { createContext } from 'preact';
import { useCallback, useContext, useMemo, useState } from 'preact/hooks';

// The page's own record of the open session: { user, projects, vaultPath }. It
// never holds a passphrase or a configuration value.

const noop = () => {};
const SessionContext = createContext({ session: null, setSession: noop, updateProjects: noop, isLocked: true });

export function SessionProvider({ children }) {
  const [session, replaceSession] = useState(null);
  const setSession = useCallback((record) => replaceSession(record ?? null), []);
  // `projects` is the new list, or a function that makes it from the current one.
  const updateProjects = useCallback(
    (projects) =>
      replaceSession((current) =>
        current
          ? { ...current, projects: typeof projects === 'function' ? projects(current.projects) : projects }
          : current,
      ),
    [],
  );
  const value = useMemo(
    () => ({ session, setSession, updateProjects, isLocked: session === null }),
    [session, setSession, updateProjects],
  );
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>;
}

export const useSession = () => useContext(SessionContext);
