import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

/**
 * A value that falls back to `empty` `ms` milliseconds after each time it is set.
 * Every set starts its own timer, so an earlier timer also empties a later value.
 */
export function useTimedValue(empty, ms) {
  const [value, setValue] = useState(empty);
  const timers = useRef(new Set());
  useEffect(
    () => () => {
      for (const timer of timers.current) clearTimeout(timer);
    },
    [],
  );
  const show = useCallback(
    (next) => {
      setValue(next);
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setValue(empty);
      }, ms);
      timers.current.add(timer);
    },
    [empty, ms],
  );
  return [value, show];
}
