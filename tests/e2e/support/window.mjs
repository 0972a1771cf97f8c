// Opens the real window of the test build through WebKitWebDriver, and calls the page's
// command bridge from the test.

import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after } from 'node:test';

import { Builder, Capabilities, error as failures } from 'selenium-webdriver';

import { endProcess } from './programs.mjs';

// How long ending a session may take before its window's process is killed.
const QUIT_MS = 10000;

// The ending of each window still open; whatever is left when the file's tests end, passed,
// failed or timed out, is ended then.
const openWindows = new Set();
after(() => Promise.all([...openWindows].map((end) => end())));

export const ORIGIN = 'tavrenok://localhost';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the end-to-end tests through tests/e2e/run`);
  return value;
}

const FINDS = new Set(['findElement', 'findElements', 'findChildElement', 'findChildElements']);
const FIND_ATTEMPTS = 10;

// WebKitWebDriver locates the nodes first and makes their handles after: a node the page drops
// in between fails the whole find as stale, though a find is only a query of the page as it is.
// Such finds are asked again; a command on an element the test holds is never repeated here.
function retryFindsOfDroppedNodes(driver) {
  const execute = driver.execute.bind(driver);
  driver.execute = async (command) => {
    for (let attempt = 1; ; attempt += 1) {
      try {
        return await execute(command);
      } catch (failure) {
        const dropped =
          failure instanceof failures.StaleElementReferenceError &&
          /when trying to create the node handle/.test(failure.message);
        if (!dropped || !FINDS.has(command.getName()) || attempt === FIND_ATTEMPTS) throw failure;
      }
    }
  };
}

// One session: the test build (or a wrapper that starts it) starts, and the session's request
// creates its window "main". The driver's quit() ends the session and makes sure the window's
// process is gone, killing it when the session cannot be ended in time.
export async function openWindow(binary = required('TAVRENOK_E2E_AUTOMATION')) {
  // WebKitWebDriver does not tell which process it started: a launcher notes its own id and
  // becomes the program, which keeps that id.
  const folder = mkdtempSync(join(tmpdir(), 'tavrenok-window-'));
  const pidFile = join(folder, 'pid');
  const launcher = join(folder, 'launch');
  writeFileSync(launcher, `#!/bin/sh\necho $$ > '${pidFile}'\nexec '${binary}' "$@"\n`);
  chmodSync(launcher, 0o755);

  let quitSession; // the session's own quit, once there is a session
  let ending;
  const end = () => {
    ending ??= (async () => {
      const quit = quitSession
        ? quitSession().then(
            () => true,
            () => false,
          )
        : Promise.resolve(false);
      const quitted = await Promise.race([quit, sleep(QUIT_MS, false, { ref: false })]);
      let pid;
      try {
        pid = Number(readFileSync(pidFile, 'utf8'));
      } catch {
        // the program never started
      }
      // A quitted session's program ends by itself; any other is asked to, then killed.
      if (pid) await endProcess(pid, quitted ? 0 : 'SIGTERM');
      rmSync(folder, { recursive: true, force: true });
      openWindows.delete(end);
    })();
    return ending;
  };
  openWindows.add(end);

  const capabilities = new Capabilities();
  capabilities.set('browserName', 'Tavrenok');
  capabilities.set('webkitgtk:browserOptions', { binary: launcher, args: [] });
  try {
    const driver = await new Builder()
      .usingServer(required('TAVRENOK_E2E_WEBDRIVER'))
      .withCapabilities(capabilities)
      .build();
    quitSession = driver.quit.bind(driver);
    driver.quit = end;
    retryFindsOfDroppedNodes(driver);
    await waitForPage(driver);
    return driver;
  } catch (error) {
    await end();
    throw error;
  }
}

// Waits until the page's main script has drawn into "root".
export async function waitForPage(driver, timeout = 60000) {
  await driver.wait(
    () =>
      driver.executeScript(
        'return document.readyState === "complete" && document.getElementById("root")?.childNodes.length > 0',
      ),
    timeout,
    'the page did not draw into #root',
  );
}

// Sends one command through the page's bridge: { ok: true, value } or { ok: false, error }.
// A byte reply comes back as an array of numbers.
export async function invoke(driver, command, args = {}, options = undefined) {
  return sendFromPage(driver, command, { json: args }, options);
}

// A command that must succeed: its value. A refusal fails the test, naming the command and the reply.
export async function invokeOk(driver, command, args = {}) {
  const reply = await invoke(driver, command, args);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

// Sends `bytes` (an array of numbers) as the call's raw byte body.
export async function invokeWithBytes(driver, command, bytes, options = undefined) {
  return sendFromPage(driver, command, { bytes }, options);
}

async function sendFromPage(driver, command, body, options) {
  return driver.executeAsyncScript(
    `const [command, body, options, done] = arguments;
     const args = 'bytes' in body ? new Uint8Array(body.bytes) : body.json;
     window.__TAVRENOK__.invoke(command, args, options ?? undefined).then(
       (value) => done({ ok: true, value: value instanceof Uint8Array ? Array.from(value) : value }),
       (error) => done({ ok: false, error: error instanceof Error ? 'Error: ' + error.message : error }));`,
    command,
    body,
    options ?? null,
  );
}

// Runs `body` with a window and always ends the session.
export async function withWindow(body) {
  const driver = await openWindow();
  try {
    return await body(driver);
  } finally {
    await driver.quit();
  }
}
