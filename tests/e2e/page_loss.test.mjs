// When the window loses its page, WebDriver only learns that the page went. The test build's
// standard error, which tests/e2e/run shows from WebDriver's log on a failure, says why.

import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

// The test build, with its standard error kept in a file, the ids of its page's processes, and
// a wait for the log line, with its time of day, that ends in a given text.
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
  const pages = await driver.wait(
    () => {
      const found = descendants(pid).filter(({ name }) => name === 'WebKitWebProces');
      return found.length > 0 && found.map(({ id }) => id);
    },
    WAIT_MS,
    'the program has no web process',
  );
  const logged = () => readFileSync(log, 'utf8');
  assert.doesNotMatch(logged(), /web process/);
  // A wait that gives up shows the log as it stands then.
  const waitForLine = (what) => {
    const line = new RegExp(`^Tavrenok \\d\\d:\\d\\d:\\d\\d\\.\\d{6}: the page's web process ${what}$`, 'm');
    return driver.wait(
      () => line.test(logged()),
      WAIT_MS,
      () => `the log does not say "${what}": ${JSON.stringify(logged())}`,
    );
  };
  return { driver, pages, waitForLine };
}

test("a page's web process that dies is named a crash, with its time, in the program's log", async (t) => {
  const { pages, waitForLine } = await loggedWindow(t);
  for (const id of pages) process.kill(id, 'SIGKILL');
  await waitForLine('crashed');
});

test("a page's web process that stops answering input is named, and again when it answers", async (t) => {
  const { driver, pages, waitForLine } = await loggedWindow(t);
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
  await waitForLine('stopped answering');
  resume();
  await typed;
  await waitForLine('answers again');
});
