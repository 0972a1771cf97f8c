import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { failureText } from './failures.js';

/**
 * A call's busy mark and error line: `run(send, fallback)` marks busy, awaits `send()`, and on
 * failure puts the back end's text (or `fallback`) in the error line. It resolves with
 * { ok, value }. With `emptiesError` (the default) a run empties the line as it starts;
 * without it the line keeps what it holds until this call fails. Runs may overlap: busy stays
 * set until the last of them has ended, and each failure writes the line when it comes.
 * Nothing is set after the component is gone. With `setError` the call writes a line that
 * the caller keeps (and shares with other calls) instead of its own.
 */
export function useCall({ setError: sharedSetError = null, emptiesError = true } = {}) {
  const [running, setRunning] = useState(0);
  const [ownError, setOwnError] = useState('');
  const setError = sharedSetError ?? setOwnError;
  const error = sharedSetError ? undefined : ownError;
  const mountedRef = useRef(true);
  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  const run = useCallback(
    async (send, fallback) => {
      setRunning((count) => count + 1);
      if (emptiesError) setError('');
      try {
        return { ok: true, value: await send() };
      } catch (failure) {
        if (mountedRef.current) setError(failureText(failure, fallback));
        return { ok: false };
      } finally {
        if (mountedRef.current) setRunning((count) => count - 1);
      }
    },
    [setError, emptiesError],
  );

  return { busy: running > 0, error, setError, run };
}
