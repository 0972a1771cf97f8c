// The test display's windows, through xdotool.
//
// xdotool's search walks the whole window tree, and Xlib ends it on BadWindow when a window
// vanishes during the walk; GTK makes and drops helper windows all the time. A search that
// dies that way is made again, never taken for "no such window".

import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

const WAIT_MS = 15000;
const CALL_MS = 5000;
const WALKS = 5;

// One xdotool call; a call that hangs (a --sync on a window that never comes) is ended.
export function xdotool(...args) {
  return execFileSync('xdotool', args, {
    encoding: 'utf8',
    timeout: CALL_MS,
    stdio: ['ignore', 'pipe', 'pipe'],
  }).trim();
}

// The visible windows matching `criteria` (xdotool search options), in the tree's order; [] when
// none is shown.
export function visibleWindows(...criteria) {
  for (let walk = 1; ; walk += 1) {
    try {
      return xdotool('search', '--onlyvisible', ...criteria)
        .split('\n')
        .filter(Boolean);
    } catch (failure) {
      const stderr = String(failure.stderr ?? '');
      // Exit status 1 and nothing on standard error: nothing matched.
      if (failure.status === 1 && stderr.trim() === '') return [];
      if (!stderr.includes('BadWindow') || walk === WALKS) throw failure;
    }
  }
}

// Waits until a window matching `criteria` is shown, and gives every one that is.
export async function waitForWindows(criteria, what, timeout = WAIT_MS) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const windows = visibleWindows(...criteria);
    if (windows.length > 0) return windows;
    if (Date.now() >= deadline) throw new Error(`${what}: no window shown in ${timeout} ms`);
    await sleep(50);
  }
}
