// A teammate works on the shared vault from another program while a member's window stays
// unlocked: the dashboard, each time it is shown, lists what the vault folder holds.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, prepareVault } from './support/page.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'team');
const ADMIN = ['alice', 'correct horse'];
const EDITOR = ['bob', 'bob passphrase'];
let driver;
let page;

// Runs the calls in the command driver, a process of its own as a teammate's program is, and
// returns its answer lines once it has ended.
function teammate(t, calls) {
  const program = join(dirname(process.env.TAVRENOK_E2E_PRODUCT), 'tavrenok-dispatch');
  const child = spawn(program, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  const ended = new Promise((resolve) => child.on('close', resolve));
  child.stdin.end(calls.map((call) => `${JSON.stringify(call)}\n`).join(''));
  return ended.then((code) => {
    assert.equal(code, 0);
    return output
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));
  });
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
