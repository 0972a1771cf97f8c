import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { checkVault } from '../../api/commands.js';
import { failureText } from '../../lib/failures.js';
import { forgetVault, readRecentVault } from '../../storage.js';

/**
 * The remembered vault of the vault screen: read once, checked once when the screen
 * opens, and opened from the Recent card. `onOpen(record)` moves to its unlock step;
 * `onError(text)` shows a text in the screen's error box.
 */
export function useRememberedVault({ onOpen, onError }) {
  const [remembered, setRemembered] = useState(readRecentVault);
  const mountedRef = useRef(true);
  const openRef = useRef(onOpen);
  useEffect(() => {
    openRef.current = onOpen;
  });

  const drop = useCallback(() => {
    forgetVault();
    setRemembered(null);
  }, []);

  // Checked once (it only ever changes to none); its answer wins even if the user has
  // started typing meanwhile.
  useEffect(() => {
    mountedRef.current = true;
    if (remembered) {
      checkVault(remembered.path).then(
        (found) => {
          if (!mountedRef.current) return;
          if (found) openRef.current(remembered);
          else drop();
        },
        () => {},
      );
    }
    return () => {
      mountedRef.current = false;
    };
    // Only the record first read is checked.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const openRecent = async () => {
    const record = remembered;
    try {
      if (await checkVault(record.path)) {
        onOpen(record);
      } else {
        drop();
        onError('That vault folder no longer exists');
      }
    } catch (failure) {
      // The back end names a folder that cannot be looked into.
      onError(failureText(failure, 'Unable to check vault'));
    }
  };

  return { remembered, drop, openRecent };
}
