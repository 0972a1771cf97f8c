// The window stays live while a command runs: it starts on the page's dark background, the
// page draws its busy state while a slow command holds the back end, and the replies come
// back in the order of the calls.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { ORIGIN, invoke, openWindow, waitForPage } from './support/window.mjs';
import { visibleWindows, xdotool } from './support/x_windows.mjs';

const TIMEOUT = 15000;
const VAULT_950 = '0A1929';
const root = mkdtempSync(join(tmpdir(), 'tavrenok-live-'));
const shots = process.env.TAVRENOK_E2E_SCREENSHOTS;
let driver;

before(async () => {
  driver = await openWindow();
});
after(async () => {
  await driver?.quit();
  rmSync(root, { recursive: true, force: true });
});

const button = (label) => By.xpath(`//button[normalize-space()='${label}']`);

async function freshPage() {
  await driver.get(`${ORIGIN}/`);
  await waitForPage(driver);
}

// The colour the screen shows at the middle of the window, as hex digits; null while the
// window is not shown.
function windowCentre() {
  const [id] = visibleWindows('--name', '^Tavrenok$');
  if (id === undefined) return null;
  const geometry = Object.fromEntries(
    xdotool('getwindowgeometry', '--shell', id)
      .split('\n')
      .map((line) => line.split('=')),
  );
  const at = `1x1+${Math.floor(geometry.WIDTH / 2)}+${Math.floor(geometry.HEIGHT / 2)}`;
  const pixel = execFileSync('import', ['-window', id, '-crop', at, '-depth', '8', 'txt:-'], {
    encoding: 'utf8',
    timeout: 10000,
  });
  return pixel.match(/#([0-9A-F]{6})/)[1];
}

// Holds the vault folder's lock from another process, as a second program using the vault
// would: every command that reads the vault waits until release(). A window that cannot
// answer while a command waits would wait for the test for ever, so the lock is let go
// after `TIMEOUT` in any case, and the test then fails.
async function holdVaultLock(vault) {
  const holder = spawn('flock', ['--exclusive', join(vault, '.vault'), 'sh', '-c', 'echo held; exec cat >/dev/null'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = once(holder, 'exit');
  await once(holder.stdout, 'data');
  const watchdog = setTimeout(() => holder.kill(), TIMEOUT);
  return {
    release: async () => {
      holder.stdin.end();
      await exited;
    },
    end: () => {
      clearTimeout(watchdog);
      holder.kill();
    },
  };
}

test("where the page has not drawn, the window shows the page's dark background", { timeout: 60000 }, async () => {
  // A document with no background of its own leaves the web view's showing, as at start-up.
  // The window loads no other page, so its own is emptied.
  await freshPage();
  await driver.executeScript('document.documentElement.replaceChildren()');
  try {
    let shown;
    await driver
      .wait(() => (shown = windowCentre()) === VAULT_950, TIMEOUT)
      .catch(() => {
        assert.fail(`the window shows #${shown}, not vault-950`);
      });
  } finally {
    await freshPage();
  }
});

test('the page draws "Decrypting..." while a slow unlock holds the back end', { timeout: 60000 }, async () => {
  const vault = join(root, 'held');
  await freshPage();
  assert.equal(
    (await invoke(driver, 'init_vault', { vaultPath: vault, username: 'alice', passphrase: 'correct horse' })).ok,
    true,
  );
  assert.equal((await invoke(driver, 'lock_vault')).ok, true);

  const field = await driver.wait(
    until.elementLocated(By.css('input[placeholder="/path/to/vault or shared folder"]')),
    TIMEOUT,
  );
  await field.sendKeys(vault);
  await (await driver.wait(until.elementLocated(button('Open Vault')), TIMEOUT)).click();
  await (
    await driver.wait(until.elementLocated(By.css('input[placeholder="Enter your username"]')), TIMEOUT)
  ).sendKeys('alice');
  await (await driver.findElement(By.css('input[placeholder="Enter your passphrase"]'))).sendKeys('correct horse');

  const lock = await holdVaultLock(vault);
  try {
    await (await driver.findElement(button('Unlock'))).click();
    await driver.wait(until.elementLocated(button('Decrypting...')), TIMEOUT, 'the busy state was never shown');
    // Two frames drawn while the command still waits for the lock.
    await driver.executeAsyncScript(
      'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
    );
    const picture = await driver.takeScreenshot();
    if (shots) {
      mkdirSync(shots, { recursive: true });
      writeFileSync(join(shots, 'live-decrypting.png'), picture, 'base64');
    }
    assert.equal(
      (await driver.findElements(button('Decrypting...'))).length,
      1,
      'the unlock ended while the lock was held',
    );
    await lock.release();
    await driver.wait(
      async () => (await driver.executeScript('return location.pathname')) === '/dashboard',
      TIMEOUT,
      'the unlock did not finish once the lock was let go',
    );
  } finally {
    lock.end();
  }
});

test(
  'replies come back in the order of the calls, each command seeing the ones before it',
  { timeout: 60000 },
  async () => {
    await freshPage();
    const vault = join(root, 'ordered');
    const calls = [
      ['init_vault', { vaultPath: vault, username: 'bob', passphrase: 'correct horse' }], // slow: derives a key
      ['check_vault', { vaultPath: vault }],
      ['get_session', {}],
      ['no_such_command', {}],
      ['lock_vault', {}],
      ['get_session', {}],
      ['check_vault', {}],
    ];
    const settled = await driver.executeAsyncScript(
      `const [calls, done] = arguments;
     const settled = [];
     Promise.allSettled(calls.map(([command, args], index) => window.__TAVRENOK__.invoke(command, args).then(
       (value) => settled.push({ index, ok: true, value }),
       (error) => settled.push({ index, ok: false, value: error })))).then(() => done(settled));`,
      calls,
    );
    assert.deepEqual(
      settled.map((s) => s.index),
      calls.map((_, index) => index),
    );
    assert.deepEqual(
      settled.map((s) => s.ok),
      [true, true, true, false, true, false, false],
    );
    assert.equal(settled[1].value, true);
    assert.equal(settled[2].value.user.username, 'bob');
    assert.equal(settled[3].value, 'Command no_such_command not found');
    assert.equal(settled[5].value, 'Vault is locked');
  },
);
