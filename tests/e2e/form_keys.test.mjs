// Where the focus and the selection go, and what Enter does, in the real window: the vault
// screen after a refused unlock, and the Users page's add form.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, inPage, prepareVault } from './support/page.mjs';
import { invoke } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(desk.root, 'team vault');
const alice = { username: 'alice', passphrase: 'correct horse' };
let driver;
let page;

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await prepareVault(driver, vault, alice);
});
after(async () => {
  await driver?.quit();
  desk.remove();
});

// The focused element's id, placeholder and selected range, read in one script.
const focused = () =>
  driver.executeScript(`const e = document.activeElement;
    return { id: e.id, placeholder: e.placeholder ?? null, selection: [e.selectionStart ?? null, e.selectionEnd ?? null] };`);

test('a refused unlock selects the typed passphrase, so that the next one typed replaces it', async () => {
  await page.fill('/path/to/vault or shared folder', vault);
  await page.click('Open Vault');
  await page.waitUntil(async () => (await page.heading('h2')) === 'Unlock Vault', 'no unlock step');
  await page.fill('Enter your username', alice.username);
  await page.fill('Enter your passphrase', 'wrong horse');
  await page.click('Unlock');
  assert.equal(await page.alert(), 'Invalid passphrase');
  await page.waitUntil(async () => (await focused()).id === 'passphrase-input', 'the passphrase has no focus');
  assert.deepEqual((await focused()).selection, [0, 'wrong horse'.length]);

  await driver.switchTo().activeElement().sendKeys(alice.passphrase, Key.ENTER);
  await page.waitForLocation('/dashboard');
});

test('the add form opens with the focus in the user name; Enter in "Confirm Passphrase" adds the user', async () => {
  await page.follow('Users', '/users');
  await page.click('Add User', inPage("header//button[normalize-space()='Add User']"));
  await page.waitUntil(async () => (await focused()).id === 'new-username', 'the user name has no focus');
  await driver.switchTo().activeElement().sendKeys('Sarah');
  await page.fill('Min 8 characters', 'sarah passphrase');
  const confirm = await page.fill('Confirm', 'sarah passphrase');
  await confirm.sendKeys(Key.ENTER);
  assert.equal(await page.status(), 'User "Sarah" added as viewer');
  await page.waitUntil(async () => !(await page.has(By.css('#new-username'))), 'the form stayed open');
  const users = (await invoke(driver, 'list_users', {})).value.users;
  assert.deepEqual(
    users.map((user) => [user.username, user.role]),
    [
      ['alice', 'admin'],
      ['sarah', 'viewer'],
    ],
  );
});
