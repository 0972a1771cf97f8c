// When the window loses its page, WebDriver only learns that the page went. The test build's
// standard error, which tests/e2e/run shows from WebDriver's log on a failure, says why.

import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';

import { openWindow } from './support/window.mjs';

const WAIT_MS = 30000;

// The processes below `pid`, by id, with their names as the kernel keeps them (15 characters).
function descendants(pid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(entry), { parent, name });
    } catch {
      // it ended while the list was read
    }
  }
  const found = [];
  const below = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [id, { parent, name }] of parents) {
      if (below.has(parent) && !below.has(id)) {
        below.add(id);
        found.push({ id, name });
        grew = true;
      }
    }
  }
  return found;
}

async function waitFor(condition, what) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const value = condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(what);
    await sleep(100);
  }
}

// The test build, with its standard error kept in a file, and the ids of its page's processes.
async function loggedWindow(t) {
  const folder = mkdtempSync(join(tmpdir(), 'tavrenok-page-loss-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const log = join(folder, 'stderr');
  const pidFile = join(folder, 'pid');
  const program = join(folder, 'program');
  writeFileSync(
    program,
    `#!/bin/sh\necho $$ > '${pidFile}'\nexec '${process.env.TAVRENOK_E2E_AUTOMATION}' "$@" 2>'${log}'\n`,
  );
  chmodSync(program, 0o755);
  const driver = await openWindow(program);
  t.after(() => driver.quit());
  const pid = Number(readFileSync(pidFile, 'utf8'));
  const pages = await waitFor(() => {
    const found = descendants(pid).filter(({ name }) => name === 'WebKitWebProces');
    return found.length > 0 && found.map(({ id }) => id);
  }, 'the program has no web process');
  const logged = () => readFileSync(log, 'utf8');
  assert.doesNotMatch(logged(), /web process/);
  return { driver, pages, logged };
}

// Waits until the log has the line, with its time of day, that ends in `what`.
async function waitForLine(logged, what) {
  const line = new RegExp(`^Tavrenok \\d\\d:\\d\\d:\\d\\d\\.\\d{6}: the page's web process ${what}$`, 'm');
  await waitFor(() => line.test(logged()), `the log does not say "${what}": ${JSON.stringify(logged())}`);
}

test("a page's web process that dies is named a crash, with its time, in the program's log", async (t) => {
  const { pages, logged } = await loggedWindow(t);
  for (const id of pages) process.kill(id, 'SIGKILL');
  await waitForLine(logged, 'crashed');
});

test("a page's web process that stops answering input is named, and again when it answers", async (t) => {
  const { driver, pages, logged } = await loggedWindow(t);
  const resume = () =>
    pages.forEach((id) => {
      try {
        process.kill(id, 'SIGCONT');
      } catch {
        // it has ended
      }
    });
  t.after(resume);
  for (const id of pages) process.kill(id, 'SIGSTOP');
  // Input waits for the page's answer; the engine marks the page unresponsive when none comes.
  const typed = driver.actions().sendKeys('a').perform();
  typed.catch(() => {}); // awaited below; a failure before that must not go unhandled
  await waitForLine(logged, 'stopped answering');
  resume();
  await typed;
  await waitForLine(logged, 'answers again');
});
