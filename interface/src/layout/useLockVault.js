import { useCallback } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { lockVault } from '../api/commands.js';
import { clearCopiedText } from '../lib/clipboard.js';
import { noteLockReason } from '../lib/lockReason.js';
import { useSession } from '../session.jsx';

/**
 * The lock of "Lock Vault": the page's session goes and "/" is pushed at once, then the back
 * end is asked to lock, which it does once the commands before it are done. The lock takes
 * `reason` when it is not the user's own (see lib/lockReason.js).
 */
export function useLockVault() {
  const { setSession } = useSession();
  const [, navigate] = useLocation();
  return useCallback(
    (reason = null) => {
      noteLockReason(reason);
      setSession(null);
      navigate('/');
      clearCopiedText();
      // The page's session is gone whether or not the back end answers.
      lockVault().catch(() => {});
    },
    [setSession, navigate],
  );
}
