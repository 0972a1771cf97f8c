// Auto-Lock in the real window, with the test build's minute shortened to one second: the
// vault locks after the chosen idle time and not before, activity postpones it, the choice
// survives a restart, and the lock comes while a dialog of the program is open or the window
// is hidden.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { holdXClipboard, openScreen, prepareVault, xClipboard } from './support/page.mjs';
import { invoke } from './support/window.mjs';
import { waitForWindows, xdotool } from './support/x_windows.mjs';

const MINUTE_MS = 1000;
const FIVE_MINUTES_MS = 5 * MINUTE_MS;
const desk = new PluginsDesk({ TAVRENOK_TEST_AUTO_LOCK_MINUTE_MS: String(MINUTE_MS) });
const vault = join(desk.root, 'vault');
const alice = { username: 'alice', passphrase: 'correct horse' };
let driver;
let screen;

async function start() {
  ({ driver, screen } = await openScreen(desk, driver));
}

before(async () => {
  await start();
  await screen.load('/');
  await prepareVault(driver, vault, alice);
});
after(async () => {
  await driver?.quit();
  desk.remove();
});

const signIn = () => screen.unlock(vault, alice.username, alice.passphrase);

// Waits for the vault screen that the lock brings, and tells when it was seen.
async function waitForLock() {
  await screen.driver.wait(
    async () => (await screen.location()) === '/' && (await screen.heading('h2')) === 'Unlock Vault',
    FIVE_MINUTES_MS + 15000,
    'the vault did not lock',
  );
  return Date.now();
}

async function assertLockedByTheBackEnd() {
  assert.deepEqual(await invoke(driver, 'get_config', { project: 'a', environment: 'b' }), {
    ok: false,
    error: 'Access denied: Vault is locked',
  });
}

test('the chosen time without activity locks the vault, not before, and activity postpones it', async () => {
  await signIn();
  await screen.follow('Settings', '/settings');
  assert.equal(await (await screen.waitFor(By.css('select'))).getAttribute('value'), '15');
  await (await screen.waitFor(By.css('select option[value="5"]'))).click();
  const chosen = Date.now();
  await screen.waitUntil(
    async () => (await driver.executeScript('return localStorage.getItem("tavrenok:auto-lock")')) === '5',
    'the choice was not stored',
  );

  await sleep(chosen + 2 * MINUTE_MS - Date.now());
  assert.equal(await screen.location(), '/settings', 'locked before the idle time was over');
  const moved = Date.now();
  await driver.actions().move({ x: 400, y: 300 }).move({ x: 420, y: 320 }).perform();

  const locked = await waitForLock();
  assert.ok(locked - moved >= FIVE_MINUTES_MS, `locked ${locked - moved} ms after the last activity`);
  await assertLockedByTheBackEnd();
});

test('the choice is shown again after a restart and applies from the next unlock', async () => {
  await start();
  const unlocked = Date.now();
  await signIn();
  const locked = await waitForLock();
  assert.ok(locked - unlocked >= FIVE_MINUTES_MS, `locked ${locked - unlocked} ms after the unlock`);
  await signIn();
  await screen.follow('Settings', '/settings');
  assert.equal(await (await screen.waitFor(By.css('select'))).getAttribute('value'), '5');
});

test('the vault locks while a dialog of the program is open', async () => {
  await screen.follow('Import', '/import');
  desk.answerNext();
  const seen = desk.dialogs().length;
  await screen.click('Click to select a JSON file');
  await screen.driver.wait(async () => desk.dialogs().length > seen, 10000, 'no dialog was shown');
  assert.equal(desk.dialogs().at(-1).answer, 'shown');
  try {
    await waitForLock();
    await assertLockedByTheBackEnd();
  } finally {
    const [id] = await waitForWindows(['--name', '^Open File$'], 'the file dialog');
    xdotool('windowfocus', '--sync', id);
    xdotool('key', 'Escape');
  }
  assert.equal(await screen.heading('h2'), 'Unlock Vault');
});

test('the vault locks while the window is hidden, and the page shows the vault screen when it is back', async () => {
  const unlocking = Date.now();
  await signIn();
  const [id] = await waitForWindows(['--name', '^Tavrenok$'], 'the window');
  xdotool('windowunmap', '--sync', id);
  try {
    await screen.driver.wait(
      async () => (await invoke(driver, 'get_session', {})).ok === false,
      FIVE_MINUTES_MS + 15000,
      'the hidden window did not lock the vault',
    );
    assert.ok(Date.now() - unlocking >= FIVE_MINUTES_MS, 'locked before the idle time was over');
  } finally {
    xdotool('windowmap', '--sync', id);
  }
  await waitForLock();
});

test('Auto-Lock clears what the program copied, and leaves alone what another program copied since', async (t) => {
  const copy = (text) =>
    driver.executeAsyncScript(
      'window.webkit.messageHandlers.tavrenokClipboard.postMessage(arguments[0]).then(() => arguments[1]("ok"), (e) => arguments[1](String(e)))',
      text,
    );
  await signIn();
  assert.equal(await copy('copied before the lock'), 'ok');
  await screen.waitUntil(async () => xClipboard() === 'copied before the lock', 'the copy did not reach the clipboard');
  await waitForLock();
  await screen.waitUntil(async () => xClipboard() === null, 'the copy outlived the lock');

  await signIn();
  assert.equal(await copy('copied before the other program'), 'ok');
  await holdXClipboard(t, desk.root, "the other program's text");
  await waitForLock();
  // Answered after the lock's own clear, which came first on the same channel.
  assert.equal(await copy(null), 'ok');
  assert.equal(xClipboard(), "the other program's text");
});
