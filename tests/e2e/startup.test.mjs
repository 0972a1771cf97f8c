// The product binary itself: its exit status, and that it never lets automation in.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { test } from 'node:test';

import { Builder, Capabilities } from 'selenium-webdriver';

const product = process.env.TAVRENOK_E2E_PRODUCT;
const closeWindow = process.env.TAVRENOK_E2E_CLOSE_WINDOW;

function run(program, args = [], env = process.env) {
  const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  const exited = once(child, 'exit').then(([code, signal]) => ({ code, signal, errors }));
  return { child, exited };
}

test('the product exits with status 0 when its window is closed', { timeout: 60000 }, async () => {
  const { exited } = run(product);
  const closer = run(closeWindow, ['Tavrenok', '30']);
  assert.equal((await closer.exited).code, 0, 'the window "Tavrenok" appeared and was asked to close');
  const outcome = await exited;
  assert.deepEqual([outcome.code, outcome.signal], [0, null], outcome.errors);
});

test('the product without a display exits with status 101 and says why', { timeout: 30000 }, async () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const outcome = await run(product, [], env).exited;
  assert.equal(outcome.code, 101);
  assert.match(outcome.errors, /^error running Tavrenok: failed to initialise GTK: cannot open the display$/m);
});

test('the product refuses a WebDriver session: only the test build allows automation', { timeout: 60000 }, async () => {
  const capabilities = new Capabilities();
  capabilities.set('browserName', 'Tavrenok');
  capabilities.set('webkitgtk:browserOptions', { binary: product, args: [] });
  const session = new Builder().usingServer(process.env.TAVRENOK_E2E_WEBDRIVER).withCapabilities(capabilities).build();
  await assert.rejects(session, (error) => error.name === 'SessionNotCreatedError');
});
