import { useCallback } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { lockVault } from '../api/commands.js';
import { useSession } from '../session.jsx';

/** The lock of "Lock Vault": the back end's lock, then the page's session goes and "/" is pushed. */
export function useLockVault() {
  const { setSession } = useSession();
  const [, navigate] = useLocation();
  return useCallback(async () => {
    try {
      await lockVault();
    } catch {
      // The page's session goes whether or not the back end answered.
    }
    setSession(null);
    navigate('/');
  }, [setSession, navigate]);
}
