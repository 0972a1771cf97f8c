import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { failureText } from './failures.js';

/**
 * One call at a time with its busy mark and error line: `run(send, fallback)` clears the
 * error, marks busy, awaits `send()`, and on failure puts the back end's text (or
 * `fallback`) in the error line. It resolves with { ok, value }. Nothing is set after
 * the component is gone. With `sharedSetError` the call writes a line that the caller
 * keeps (and shares with other calls) instead of its own.
 */
export function useCall(sharedSetError = null) {
  const [busy, setBusy] = useState(false);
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
      setBusy(true);
      setError('');
      try {
        return { ok: true, value: await send() };
      } catch (failure) {
        if (mountedRef.current) setError(failureText(failure, fallback));
        return { ok: false };
      } finally {
        if (mountedRef.current) setBusy(false);
      }
    },
    [setError],
  );

  return { busy, error, setError, run };
}
