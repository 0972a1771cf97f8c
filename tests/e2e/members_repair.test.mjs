// A damaged members record in the real window: the unlock is refused naming the file, and an
// admin repairs the record from there, after a question, and goes on to the dashboard.

import assert from 'node:assert/strict';
import { mkdtempSync, statSync, truncateSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, prepareVault } from './support/page.mjs';
import { teammate } from './support/programs.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'team');
const ADMIN = ['alice', 'correct horse'];
const EDITOR = ['bob', 'bob passphrase'];
const DAMAGED =
  'IO error: the members record .vault/members.enc cannot be opened: it is damaged or is not a file the program ' +
  'wrote. Nothing was written; an admin can repair it from their own copy.';
const NOTE =
  'Writes the members record anew from your own copy: the users your copy lists stay members, everyone else is ' +
  'removed. Only an admin can do this.';
let driver;
let page;

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await prepareVault(
    driver,
    vault,
    { username: ADMIN[0], passphrase: ADMIN[1] },
    { users: [{ username: EDITOR[0], role: 'editor', passphrase: EDITOR[1] }] },
  );
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

const unlockAs = (username, passphrase) => ({ cmd: 'unlock_vault', args: { vaultPath: vault, username, passphrase } });

test('an admin repairs a damaged members record from the unlock step, and the other member still unlocks', async (t) => {
  const record = join(vault, '.vault', 'members.enc');
  truncateSync(record, Math.floor(statSync(record).size / 2));
  assert.deepEqual(await teammate(t, [unlockAs(...EDITOR)]), [{ err: DAMAGED }]);

  await page.load('/');
  await page.waitUntil(async () => (await page.heading('h2')) === 'Open or Create a Vault', 'no select step');
  await page.fill('/path/to/vault or shared folder', vault);
  await page.click('Open Vault');
  await page.waitUntil(async () => (await page.heading('h2')) === 'Unlock Vault', 'no unlock step');
  await page.fill('Enter your username', ADMIN[0]);
  await page.fill('Enter your passphrase', ADMIN[1]);
  await page.click('Unlock');
  await page.waitUntil(async () => (await page.alert()) === DAMAGED, 'the members record error is not shown');
  const repair = await page.waitFor(By.css(`button[title=${JSON.stringify(NOTE)}]`), 'no repair button');
  assert.equal(await driver.executeScript('return arguments[0].textContent', repair), 'Repair members record');
  await page.waitUntil(() => repair.isDisplayed(), 'the repair button is not shown');
  await page.screenshot('members-repair');

  const earlier = desk.dialogs().length;
  desk.answerNext({ dialog: 'message', reply: 'Yes' });
  await page.clickTitled(NOTE);
  await page.waitForLocation('/dashboard');
  assert.deepEqual(desk.unusedAnswers(), []);
  const asked = desk.dialogs().slice(earlier);
  assert.equal(asked.length, 1);
  assert.ok(asked[0].arguments.message.includes(NOTE), asked[0].arguments.message);
  assert.deepEqual(asked[0].arguments.buttons, ['Yes', 'No']);
  await page.waitFor(By.xpath('//h1[normalize-space()="Dashboard"]'), 'no dashboard');

  const replies = await teammate(t, [unlockAs(...EDITOR), unlockAs(...ADMIN), { cmd: 'list_users', args: {} }]);
  assert.equal(replies[0].ok?.user?.role, 'editor', JSON.stringify(replies[0]));
  assert.deepEqual(
    replies[2].ok.users.map((user) => [user.username, user.role]),
    [
      ['alice', 'admin'],
      ['bob', 'editor'],
    ],
  );
});
