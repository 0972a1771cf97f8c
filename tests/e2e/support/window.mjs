// Opens the real window of the test build through WebKitWebDriver, and calls the page's
// command bridge from the test.

import { Builder, Capabilities } from 'selenium-webdriver';

export const ORIGIN = 'tavrenok://localhost';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the end-to-end tests through tests/e2e/run`);
  return value;
}

// One session: the test build (or a wrapper that starts it) starts, and the session's request
// creates its window "main".
export async function openWindow(binary = required('TAVRENOK_E2E_AUTOMATION')) {
  const capabilities = new Capabilities();
  capabilities.set('browserName', 'Tavrenok');
  capabilities.set('webkitgtk:browserOptions', { binary, args: [] });
  const driver = await new Builder()
    .usingServer(required('TAVRENOK_E2E_WEBDRIVER'))
    .withCapabilities(capabilities)
    .build();
  await waitForPage(driver);
  return driver;
}

// Waits until the page's main script has drawn into "root".
export async function waitForPage(driver, timeout = 10000) {
  await driver.wait(
    () => driver.executeScript('return document.readyState === "complete" && document.getElementById("root")?.childNodes.length > 0'),
    timeout,
    'the page did not draw into #root',
  );
}

// Sends one command through the page's bridge: { ok: true, value } or { ok: false, error }.
// A byte reply comes back as an array of numbers.
export async function invoke(driver, command, args = {}, options = undefined) {
  return sendFromPage(driver, command, { json: args }, options);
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
