// The product binary itself: its exit status, and that it never lets automation or the
// engine's remote inspector in.

import assert from 'node:assert/strict';
import { once } from 'node:events';
import { connect, createServer } from 'node:net';
import { test } from 'node:test';

import { startProgram } from './support/programs.mjs';
import { waitForWindows } from './support/x_windows.mjs';

const product = process.env.TAVRENOK_E2E_PRODUCT;
const closeWindow = process.env.TAVRENOK_E2E_CLOSE_WINDOW;

// Resolves once a shown window of the process is on the display.
async function windowShown(pid) {
  await waitForWindows(['--pid', String(pid)], `the window of process ${pid}`, 30000);
}

test('the product exits with status 0 when its window is closed', { timeout: 60000 }, async (t) => {
  const { child, exited } = startProgram(t, product);
  const closer = startProgram(t, closeWindow, [String(child.pid), '30']);
  const closed = await closer.exited;
  assert.equal(closed.code, 0, `the product's window appeared and was asked to close: ${closed.errors}`);
  const outcome = await exited;
  assert.deepEqual([outcome.code, outcome.signal], [0, null], outcome.errors);
});

test('closing one of two windows closes that one only', { timeout: 60000 }, async (t) => {
  const first = startProgram(t, product);
  await windowShown(first.child.pid);
  const second = startProgram(t, product);
  await windowShown(second.child.pid);

  const closer = startProgram(t, closeWindow, [String(second.child.pid), '30']);
  assert.equal((await closer.exited).code, 0);
  const outcome = await second.exited;
  assert.deepEqual([outcome.code, outcome.signal], [0, null], outcome.errors);
  assert.equal(first.child.exitCode, null, 'the other window was closed');

  assert.equal((await startProgram(t, closeWindow, [String(first.child.pid), '30']).exited).code, 0);
  assert.equal((await first.exited).code, 0);
});

test('the product without a display exits with status 101 and says why', { timeout: 30000 }, async (t) => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const outcome = await startProgram(t, product, [], env).exited;
  assert.equal(outcome.code, 101);
  assert.match(outcome.errors, /^error running Tavrenok: failed to initialise GTK: cannot open the display$/m);
});

// A free port of the loopback address, as the engine would be asked to listen on.
async function freePort() {
  const server = createServer().listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

function listening(port) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket
      .on('connect', () => resolve(true))
      .on('error', () => resolve(false))
      .on('close', () => resolve(false));
    socket.on('connect', () => socket.destroy());
  });
}

// WebDriver reaches a browser through the first variable: the product is out of its reach too.
for (const variable of ['WEBKIT_INSPECTOR_SERVER', 'WEBKIT_INSPECTOR_HTTP_SERVER']) {
  test(`the product opens no remote inspector when ${variable} is set`, { timeout: 60000 }, async (t) => {
    const port = await freePort();
    const { child } = startProgram(t, product, [], { ...process.env, [variable]: `127.0.0.1:${port}` });
    // The engine would listen before the window is shown.
    await windowShown(child.pid);
    assert.equal(await listening(port), false, `something listens on ${port}`);
  });
}
