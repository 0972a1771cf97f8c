// Why the vault locked, in the real window: after Auto-Lock the vault screen says so, and
// says that text typed in Advanced Edit was not saved. The test build's minute is shortened.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { openScreen, prepareVault } from './support/page.mjs';

const MINUTE_MS = 1000;
const desk = new PluginsDesk({ TAVRENOK_TEST_AUTO_LOCK_MINUTE_MS: String(MINUTE_MS) });
const vault = join(desk.root, 'vault');
const alice = { username: 'alice', passphrase: 'correct horse' };
let driver;
let screen;

before(async () => {
  ({ driver, screen } = await openScreen(desk));
  await screen.load('/');
  await prepareVault(driver, vault, alice, { configs: [{ project: 'api', environment: 'dev', json: { a: 1 } }] });
  // Five of the shortened minutes, so that the steps before the lock have time.
  await driver.executeScript('localStorage.setItem("tavrenok:auto-lock", "5")');
});
after(async () => {
  await driver?.quit();
  desk.remove();
});

const waitForLock = () =>
  driver.wait(
    async () => (await screen.location()) === '/' && (await screen.heading('h2')) === 'Unlock Vault',
    5 * MINUTE_MS + 15000,
    'the vault did not lock',
  );

test('after Auto-Lock with typed text in Advanced Edit, the vault screen says why and that the text was lost', async () => {
  await screen.unlock(vault, alice.username, alice.passphrase);
  await screen.follow('Configs', '/configs');
  await screen.click('api');
  await (await screen.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
  await screen.click('Advanced');
  const area = await screen.waitFor(By.css('textarea'));
  await area.sendKeys(' ');
  await waitForLock();
  assert.equal(
    await screen.status(),
    'The vault was locked after 5 minutes without input.The text typed in Advanced Edit was not saved.',
  );
});

test('after Auto-Lock with nothing typed, only the time is named; Lock Vault names nothing', async () => {
  await screen.unlock(vault, alice.username, alice.passphrase);
  await waitForLock();
  assert.equal(await screen.status(), 'The vault was locked after 5 minutes without input.');
  await screen.unlock(vault, alice.username, alice.passphrase);
  await screen.lock();
  await screen.waitUntil(async () => (await screen.heading('h2')) === 'Unlock Vault', 'no unlock step');
  assert.equal(await screen.has(By.css('[role=status]')), false);
});
