// The product binary itself: its exit status, and that it never lets automation or the
// engine's remote inspector in.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { connect, createServer } from 'node:net';
import { test } from 'node:test';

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
    socket.on('connect', () => resolve(true)).on('error', () => resolve(false)).on('close', () => resolve(false));
    socket.on('connect', () => socket.destroy());
  });
}

for (const variable of ['WEBKIT_INSPECTOR_SERVER', 'WEBKIT_INSPECTOR_HTTP_SERVER']) {
  test(`the product opens no remote inspector when ${variable} is set`, { timeout: 60000 }, async () => {
    const port = await freePort();
    const { child, exited } = run(product, [], { ...process.env, [variable]: `127.0.0.1:${port}` });
    try {
      // The engine would listen before the window is shown. WebDriver reaches a browser
      // through the first variable, so the product is out of its reach too.
      execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(child.pid)], { timeout: 30000 });
      assert.equal(await listening(port), false, `something listens on ${port}`);
    } finally {
      child.kill();
      await exited;
    }
  });
}
