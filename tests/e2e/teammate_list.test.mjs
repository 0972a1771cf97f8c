// A teammate works on the shared vault from another program while a member's window stays
// unlocked: the dashboard, each time it is shown, lists what the vault folder holds.

import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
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
    {
      users: [{ username: EDITOR[0], role: 'editor', passphrase: EDITOR[1] }],
      configs: [],
    },
  );
  await page.unlock(vault, ...EDITOR);
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

const card = (name) => By.xpath(`//article[.//h3[normalize-space()=${JSON.stringify(name)}]]`);

test("a teammate's new configuration, and then their edit, show on the dashboard without locking", async (t) => {
  await page.waitFor(By.xpath('//*[normalize-space(text())="No configs yet"]'));
  const stored = await teammate(t, [
    { cmd: 'unlock_vault', args: { vaultPath: vault, username: ADMIN[0], passphrase: ADMIN[1] } },
    { cmd: 'store_config', args: { project: 'Web', environment: 'production', jsonContent: '{"db":{"host":"h"}}' } },
  ]);
  assert.deepEqual(
    stored.map((line) => Object.keys(line)),
    [['ok'], ['ok']],
  );

  await page.follow('Search', '/search');
  await page.follow('Dashboard', '/dashboard');
  await page.waitFor(card('Web'));
  await page.waitFor(By.xpath('//article//button[normalize-space()="Production(1)"]'));

  await teammate(t, [
    { cmd: 'unlock_vault', args: { vaultPath: vault, username: ADMIN[0], passphrase: ADMIN[1] } },
    {
      cmd: 'update_config_raw',
      args: { project: 'Web', environment: 'production', jsonContent: '{"db":{"host":"h","port":1},"x":2}' },
    },
  ]);
  await page.follow('Search', '/search');
  await page.follow('Dashboard', '/dashboard');
  await page.waitUntil(async () => {
    const badge = await driver.findElements(By.xpath('//article//button[normalize-space()="Production(3)"]'));
    return badge.length === 1;
  }, 'the count of the teammate edit is not shown');
});
