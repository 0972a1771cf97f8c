import { storeAutoLockMinutes } from '../storage.js';

// The idle timer behind Auto-Lock. Activity only moves the start of the idle time; the
// timer checks the time itself when it fires, so a late timer (a page in the background
// is throttled) still locks, and activity seen after the deadline locks instead of
// postponing.

export const activityEvents = Object.freeze(['keydown', 'mousemove', 'mousedown', 'wheel']);

const MINUTE_MS = 60_000;

// The test build's window may shorten the minute; the product's never sets this.
export const minuteLength = () => {
  const length = globalThis.__TAVRENOK_TEST__?.autoLockMinuteMs;
  return Number.isSafeInteger(length) && length > 0 ? length : MINUTE_MS;
};

/**
 * Calls `onLock` once after `minutes` × `minuteMs` without an activity event on `target`;
 * 0 minutes never locks. Returns the function that stops the timer.
 */
export function startIdleTimer({ minutes, minuteMs = MINUTE_MS, onLock, target = globalThis }) {
  if (!minutes) return () => {};
  const limit = minutes * minuteMs;
  let last = performance.now();
  let timer;

  const stop = () => {
    clearTimeout(timer);
    for (const name of activityEvents) target.removeEventListener(name, onActivity, true);
    globalThis.document?.removeEventListener('visibilitychange', check);
  };
  const lock = () => {
    stop();
    onLock();
  };
  function check() {
    const idle = performance.now() - last;
    if (idle >= limit) lock();
    else {
      clearTimeout(timer);
      timer = setTimeout(check, limit - idle);
    }
  }
  function onActivity() {
    if (performance.now() - last >= limit) lock();
    else last = performance.now();
  }

  for (const name of activityEvents) target.addEventListener(name, onActivity, { capture: true, passive: true });
  globalThis.document?.addEventListener('visibilitychange', check);
  timer = setTimeout(check, limit);
  return stop;
}

// The Settings page's choice reaches the running timer through these listeners.
const listeners = new Set();

export function onAutoLockChange(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Stores a new choice and applies it at once to the running timer. */
export function chooseAutoLock(minutes) {
  storeAutoLockMinutes(minutes);
  for (const listener of listeners) listener(minutes);
}
