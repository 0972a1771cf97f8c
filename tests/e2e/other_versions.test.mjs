// Another version of a configuration in the real window: a copy of an older config.enc planted
// under a sync tool's conflict name shows a notice above the tree, whose View, Keep this version
// and Discard do what they say, the last two only after a question, and only over the
// configuration the page shows.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, button, byText, prepareVault } from './support/page.mjs';
import { teammate } from './support/programs.mjs';
import { invokeOk } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'team');
const folder = join(vault, '.vault', 'configs', 'shop', 'prod');
const conflictCopy = join(folder, "config (Alice's conflicted copy 2026-12-16).enc");
const ADMIN = ['alice', 'correct horse'];
const EDITOR = ['ed', 'ed passphrase'];
let driver;
let page;

const call = (command, args) => invokeOk(driver, command, args);

const stored = () => call('get_config', { project: 'Shop', environment: 'prod' });

// The configuration as {"older": 1} beside the current document: the file a sync tool keeps when
// two machines saved it at once.
async function plantOlderVersion(current) {
  await call('update_config_raw', { project: 'Shop', environment: 'prod', jsonContent: '{"older":1}' });
  const older = readFileSync(join(folder, 'config.enc'));
  await call('update_config_raw', { project: 'Shop', environment: 'prod', jsonContent: JSON.stringify(current) });
  writeFileSync(conflictCopy, older);
  return (await stored()).other_versions[0];
}

const notice = () => page.waitFor(By.css('section[aria-label="Other versions"]'), 'no notice of other versions');
const noticeGone = () =>
  page.waitUntil(
    async () => (await driver.findElements(By.css('section[aria-label="Other versions"]'))).length === 0,
    'the notice stayed',
  );
const savedAt = (version) => driver.executeScript('return new Date(arguments[0]).toLocaleString()', version.updated_at);

async function askedWith(reply, label) {
  const earlier = desk.dialogs().length;
  desk.answerNext({ dialog: 'message', reply });
  await page.click(label);
  await page.waitUntil(async () => desk.dialogs().length > earlier, 'the question was not asked');
  return desk.dialogs().at(-1).arguments;
}

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await prepareVault(
    driver,
    vault,
    { username: ADMIN[0], passphrase: ADMIN[1] },
    {
      users: [{ username: EDITOR[0], role: 'editor', passphrase: EDITOR[1] }],
      configs: [{ project: 'Shop', environment: 'prod', json: { current: 1 } }],
    },
  );
  await page.unlock(vault, ...ADMIN);
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

async function openShopProd() {
  await page.click('Configs');
  await page.click('Shop');
  await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Prod")]'))).click();
  await page.waitFor(By.css('[placeholder="Filter properties..."]'));
}

test('the notice names the other version; View shows it read only and Show current goes back', async () => {
  const version = await plantOlderVersion({ current: 2 });
  await openShopProd();
  const shown = await notice();
  assert.ok((await driver.findElements(By.css('[title="Edit value"]'))).length > 0, 'the current config is editable');
  const expected = `This config has another versionAnother version saved ${await savedAt(version)} (1 properties) is in the vault.ViewKeep this versionDiscard`;
  // The notice fades in: its text counts as shown once it is drawn.
  await page.waitUntil(async () => (await shown.getText()) !== '', 'the notice was not drawn');
  assert.equal(await shown.getText(), expected);
  await page.click('View');
  await page.waitFor(byText('older'));
  assert.equal((await driver.findElements(byText('current'))).length, 0);
  const line = `Showing the version saved ${await savedAt(version)} (1 properties), read only.`;
  await page.waitFor(By.xpath(`//section//span[normalize-space(.)=${JSON.stringify(line)}]`), `no line ${line}`);
  // Read only: no row offers an edit.
  assert.equal((await driver.findElements(By.css('[title="Edit value"]'))).length, 0);
  await page.click('Show current');
  await page.waitFor(byText('current'));
  assert.ok(existsSync(conflictCopy));
});

test('Discard asks first; "No" keeps the version, "Yes" removes only its file', async () => {
  const version = await plantOlderVersion({ current: 3 });
  await page.clickTitled('Refresh');
  await notice();
  const question = `Discard the version saved ${await savedAt(version)} of the "prod" config for "Shop"?\n\nThe current config stays. This cannot be undone.`;
  assert.equal((await askedWith('No', 'Discard')).message, question);
  assert.ok(existsSync(conflictCopy));
  assert.deepEqual((await stored()).other_versions, [version]);

  assert.equal((await askedWith('Yes', 'Discard')).message, question);
  await noticeGone();
  assert.equal(existsSync(conflictCopy), false);
  const after = await stored();
  assert.deepEqual([after.data, after.other_versions], [{ current: 3 }, []]);
  await page.waitFor(byText('current'));
});

test('Keep this version asks first and then makes it the configuration', async () => {
  const version = await plantOlderVersion({ current: 4 });
  await page.clickTitled('Refresh');
  await notice();
  const question = `Keep the version saved ${await savedAt(version)} as the "prod" config for "Shop"?\n\nIt replaces the current config, and its own copy is removed.`;
  assert.equal((await askedWith('No', 'Keep this version')).message, question);
  assert.deepEqual((await stored()).data, { current: 4 });

  assert.equal((await askedWith('Yes', 'Keep this version')).message, question);
  await noticeGone();
  await page.waitFor(byText('older'));
  assert.equal(existsSync(conflictCopy), false);
  const after = await stored();
  assert.deepEqual([after.data, after.other_versions], [{ older: 1 }, []]);
  assert.equal((await driver.findElements(button('Keep this version'))).length, 0);
});

test("Keep this version after a teammate's edit is refused, changing nothing, and a refresh shows the edit", async (t) => {
  const version = await plantOlderVersion({ current: 5 });
  await page.clickTitled('Refresh');
  await notice();
  await page.waitFor(byText('current'));
  // The editor rotates a value from a program of their own while the page shows the older config.
  const edited = await teammate(t, [
    { cmd: 'unlock_vault', args: { vaultPath: vault, username: EDITOR[0], passphrase: EDITOR[1] } },
    { cmd: 'update_property', args: { project: 'Shop', environment: 'prod', propertyKey: 'rotated', newValue: '6' } },
  ]);
  assert.deepEqual(
    edited.map((line) => Object.keys(line)),
    [['ok'], ['ok']],
  );

  await askedWith('Yes', 'Keep this version');
  assert.equal(
    await page.alert(),
    'This configuration was changed by someone else since you opened it. Refresh to see the change; your text is kept.',
  );
  assert.ok(existsSync(conflictCopy));
  const after = await stored();
  assert.deepEqual([after.data, after.other_versions], [{ current: 5, rotated: 6 }, [version]]);

  await page.clickTitled('Refresh');
  await page.waitFor(byText('rotated'), "the refresh did not bring the teammate's edit");
  await notice();
});
