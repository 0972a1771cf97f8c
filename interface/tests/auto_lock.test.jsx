import { fireEvent, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { activityEvents, chooseAutoLock, minuteLength, onAutoLockChange, startIdleTimer } from '../src/lib/autoLock.js';
import { lockReasonLines } from '../src/lib/lockReason.js';
import { readAutoLockMinutes } from '../src/storage.js';
import { commandsSent, unlockedAt } from './app_harness.jsx';
import { installClipboard, removeBridge, removeClipboard, replyOf } from './bridge_stub.js';

const MINUTE = 60_000;

beforeEach(() => localStorage.clear());
afterEach(() => {
  removeClipboard();
  vi.useRealTimers();
  removeBridge();
  delete globalThis.__TAVRENOK_TEST__;
  vi.restoreAllMocks();
});

describe('the stored choice', () => {
  it.each([
    [null, 15],
    ['5', 5],
    ['15', 15],
    ['30', 30],
    ['60', 60],
    ['0', 0],
    ['7', 15],
    ['05', 15],
    [' 5', 15],
    ['5.0', 15],
    ['-5', 15],
    ['never', 15],
    ['', 15],
  ])('%j reads as %i minutes', (stored, minutes) => {
    if (stored !== null) localStorage.setItem('tavrenok:auto-lock', stored);
    expect(readAutoLockMinutes()).toBe(minutes);
  });

  it('a choice is stored as decimal text and told to the running timer', () => {
    const heard = vi.fn();
    const stop = onAutoLockChange(heard);
    chooseAutoLock(0);
    stop();
    chooseAutoLock(30);
    expect(localStorage.getItem('tavrenok:auto-lock')).toBe('30');
    expect(heard.mock.calls).toEqual([[0]]);
  });
});

describe('the idle timer', () => {
  beforeEach(() => vi.useFakeTimers());

  function timer(minutes) {
    const target = new EventTarget();
    const onLock = vi.fn();
    const stop = startIdleTimer({ minutes, minuteMs: MINUTE, onLock, target });
    return { target, onLock, stop };
  }

  it('locks once after the chosen minutes without activity, and not a moment before', () => {
    const { onLock } = timer(5);
    vi.advanceTimersByTime(5 * MINUTE - 1);
    expect(onLock).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onLock).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(60 * MINUTE);
    expect(onLock).toHaveBeenCalledTimes(1);
  });

  it.each(activityEvents)('a %s starts the idle time afresh', (name) => {
    const { target, onLock } = timer(5);
    vi.advanceTimersByTime(4 * MINUTE);
    target.dispatchEvent(new Event(name));
    vi.advanceTimersByTime(5 * MINUTE - 1);
    expect(onLock).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onLock).toHaveBeenCalledTimes(1);
  });

  it('"Never" never locks, whatever the time', () => {
    const { onLock } = timer(0);
    vi.advanceTimersByTime(24 * 60 * MINUTE);
    expect(onLock).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stopping it leaves no timer and no listener', () => {
    const { target, onLock, stop } = timer(5);
    stop();
    target.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(10 * MINUTE);
    expect(onLock).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('activity that comes after the deadline, before a late timer fired, locks instead of postponing', () => {
    const start = performance.now();
    const { target, onLock } = timer(5);
    // A throttled page: the clock moves on, the timer has not fired yet.
    vi.spyOn(performance, 'now').mockReturnValue(start + 6 * MINUTE);
    expect(onLock).not.toHaveBeenCalled();
    target.dispatchEvent(new Event('mousemove'));
    expect(onLock).toHaveBeenCalledTimes(1);
  });

  it('the test build may shorten the minute; anything odd there leaves it a minute', () => {
    expect(minuteLength()).toBe(MINUTE);
    for (const [value, length] of [
      [250, 250],
      [0, MINUTE],
      [-1, MINUTE],
      ['250', MINUTE],
      [1.5, MINUTE],
    ]) {
      globalThis.__TAVRENOK_TEST__ = { autoLockMinuteMs: value };
      expect(minuteLength()).toBe(length);
    }
  });
});

describe('Auto-Lock in the unlocked page', () => {
  it('locks as "Lock Vault" does after the stored time, and the Settings select changes it at once', async () => {
    localStorage.setItem('tavrenok:auto-lock', '30');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const clipboard = installClipboard();
    // A back end still busy with an earlier command does not keep the page unlocked.
    const calls = await unlockedAt('viewer', '/settings', { table: { lock_vault: () => new Promise(() => {}) } });
    const select = screen.getByLabelText('Auto-Lock');
    expect(select.value).toBe('30');
    fireEvent.change(select, { target: { value: '5' } });
    expect(localStorage.getItem('tavrenok:auto-lock')).toBe('5');
    await vi.advanceTimersByTimeAsync(5 * MINUTE);
    await screen.findByText('Unlock Vault');
    expect(window.location.pathname).toBe('/');
    expect(commandsSent(calls).filter((c) => c === 'lock_vault')).toHaveLength(1);
    expect(clipboard.postMessage.mock.calls).toEqual([[null]]);
  });

  it('starts at 15 minutes from unlocking when nothing valid is stored', async () => {
    localStorage.setItem('tavrenok:auto-lock', 'soon');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const calls = await unlockedAt('viewer', '/search', { table: { lock_vault: null } });
    await vi.advanceTimersByTimeAsync(14 * MINUTE);
    expect(commandsSent(calls)).not.toContain('lock_vault');
    await vi.advanceTimersByTimeAsync(MINUTE);
    await screen.findByText('Unlock Vault');
    expect(commandsSent(calls)).toContain('lock_vault');
  });

  const configReply = () =>
    replyOf(
      '{"project":"Billing","environment":"prod","data":{"a":1},"property_count":1,"updated_at":"2026-12-01T10:00:00Z"}',
    );
  const reasonShown = () => screen.queryByRole('status')?.textContent ?? null;

  it.each([
    ['nothing typed', null, 'The vault was locked after 5 minutes without input.'],
    ['Advanced Edit opened and left as it was', '', 'The vault was locked after 5 minutes without input.'],
    [
      'text typed in Advanced Edit',
      '{"typed": 2}',
      'The vault was locked after 5 minutes without input.The text typed in Advanced Edit was not saved.',
    ],
  ])('after Auto-Lock with %s, the vault screen says why', async (_, typed, reason) => {
    localStorage.setItem('tavrenok:auto-lock', '5');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await unlockedAt('editor', '/configs?project=Billing&env=prod', {
      projects: [{ name: 'Billing', environments: [{ name: 'prod', property_count: 1 }] }],
      table: { lock_vault: null, get_config: configReply },
    });
    await screen.findByText('1 properties');
    if (typed !== null) {
      fireEvent.click(screen.getByRole('button', { name: 'Advanced' }));
      if (typed) fireEvent.input(screen.getByLabelText('Configuration JSON'), { target: { value: typed } });
    }
    await vi.advanceTimersByTimeAsync(5 * MINUTE);
    await screen.findByText('Unlock Vault');
    expect(reasonShown()).toBe(reason);
  });

  it('"Lock Vault" gives no reason, also after an earlier Auto-Lock', async () => {
    localStorage.setItem('tavrenok:auto-lock', '5');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await unlockedAt('viewer', '/settings', { table: { lock_vault: null } });
    await vi.advanceTimersByTimeAsync(5 * MINUTE);
    await screen.findByText('Unlock Vault');
    vi.useRealTimers();
    await unlockedAt('viewer', '/settings', { table: { lock_vault: null } });
    fireEvent.click(screen.getByRole('button', { name: 'Lock Vault' }));
    await screen.findByText('Unlock Vault');
    expect(reasonShown()).toBeNull();
  });
});

describe('the lock reason lines', () => {
  it.each([
    [null, []],
    [{ minutes: 1, unsavedText: false }, ['The vault was locked after 1 minute without input.']],
    [{ minutes: 30, unsavedText: false }, ['The vault was locked after 30 minutes without input.']],
    [
      { minutes: 60, unsavedText: true },
      ['The vault was locked after 1 hour without input.', 'The text typed in Advanced Edit was not saved.'],
    ],
  ])('%j', (reason, lines) => {
    expect(lockReasonLines(reason)).toEqual(lines);
  });
});
