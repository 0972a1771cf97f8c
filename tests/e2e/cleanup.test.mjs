// Whatever a test starts is gone once its test file has ended, even when the test ran out of
// time while the program was still running.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { isRunning, startProgram } from './support/programs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'tavrenok-cleanup-'));
after(() => rmSync(folder, { recursive: true, force: true }));

const support = (name) => JSON.stringify(pathToFileURL(join(import.meta.dirname, 'support', name)).href);

// Runs `body` as a test of its own that times out, in a test file of its own, and returns the
// id of the process that `body` started (written by the started program itself).
async function timedOutTest(t, name, timeout, imports, body) {
  const pidFile = join(folder, `${name}.pid`);
  const file = join(folder, `${name}.test.mjs`);
  writeFileSync(
    file,
    `import { test } from 'node:test';
${imports}
const pidFile = ${JSON.stringify(pidFile)};
test('runs out of time', { timeout: ${timeout} }, async (t) => {
  ${body}
});
`,
  );
  // Run as a test run of its own, not as a part of this one.
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const run = await startProgram(t, process.execPath, ['--test', file], env).exited;
  assert.equal(run.code, 1, `the test did not fail by running out of time: ${run.errors}`);
  assert.ok(existsSync(pidFile), 'the test started nothing');
  return Number(readFileSync(pidFile, 'utf8'));
}

test('a program a test started is ended when the test times out', { timeout: 60000 }, async (t) => {
  const imports = `import { startProgram } from ${support('programs.mjs')};`;
  const pid = await timedOutTest(
    t,
    'program',
    2000,
    imports,
    `
  await startProgram(t, '/bin/sh', ['-c', 'echo $$ > "$0"; exec sleep 600', pidFile]).exited;`,
  );
  assert.equal(isRunning(pid), false, 'the program outlived its test');
});

test('a window a test opened is ended when the test times out', { timeout: 90000 }, async (t) => {
  const launcher = join(folder, 'launch');
  writeFileSync(
    launcher,
    `#!/bin/sh\necho $$ > '${join(folder, 'window.pid')}'\nexec '${process.env.TAVRENOK_E2E_AUTOMATION}' "$@"\n`,
    {
      mode: 0o755,
    },
  );
  const imports = `import { openWindow } from ${support('window.mjs')};`;
  const pid = await timedOutTest(
    t,
    'window',
    20000,
    imports,
    `
  const driver = await openWindow(${JSON.stringify(launcher)});
  // A script that never answers: the test waits on the window until it runs out of time.
  await driver.manage().setTimeouts({ script: 600000 });
  await driver.executeAsyncScript('');`,
  );
  assert.equal(isRunning(pid), false, 'the window outlived its test');
});
