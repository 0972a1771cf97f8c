import { useEffect, useState } from 'preact/hooks';
import { minuteLength, onAutoLockChange, startIdleTimer } from '../lib/autoLock.js';
import { anyUnsavedText } from '../lib/unsavedText.js';
import { readAutoLockMinutes } from '../storage.js';
import { useLockVault } from './useLockVault.js';

/** Locks the vault after the stored Auto-Lock time without activity, while the layout is shown. */
export function useAutoLock() {
  const lock = useLockVault();
  const [minutes, setMinutes] = useState(readAutoLockMinutes);
  useEffect(() => onAutoLockChange(setMinutes), []);
  useEffect(
    () =>
      startIdleTimer({
        minutes,
        minuteMs: minuteLength(),
        // Asked before the lock takes the pages away, and with them what they hold.
        onLock: () => lock({ minutes, unsavedText: anyUnsavedText() }),
      }),
    [minutes, lock],
  );
}
