// A damaged configuration in the real window: config.enc cut short with a good copy of it beside
// it under a sync tool's conflict name. The dashboard marks it for an admin and the Configs page
// shows its text in place of the tree, with the copy as another version; Keep this version makes
// the copy the configuration again. A viewer is shown nothing of it.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { measureContrast } from './support/contrast.mjs';
import { Screen, byText, prepareVault } from './support/page.mjs';
import { invokeOk } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'team');
const folder = join(vault, '.vault', 'configs', 'shop', 'dev');
const configFile = join(folder, 'config.enc');
const conflictCopy = join(folder, 'config.sync-conflict-20261216-030540-HICI6EZ.enc');
const ADMIN = ['alice', 'correct horse'];
const VIEWER = ['vic', 'viewer passphrase'];
const good = { kept: 'yes', port: 5432 };
const damagedText = 'Config Shop / dev cannot be opened: the file is damaged or belongs elsewhere';
const damagedTitle = 'The config file cannot be opened: it is damaged or belongs elsewhere';
let driver;
let page;

const call = (command, args) => invokeOk(driver, command, args);

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await prepareVault(
    driver,
    vault,
    { username: ADMIN[0], passphrase: ADMIN[1] },
    {
      users: [{ username: VIEWER[0], role: 'viewer', passphrase: VIEWER[1] }],
      configs: [
        { project: 'Shop', environment: 'dev', json: good },
        { project: 'Shop', environment: 'prod', json: { live: true } },
      ],
    },
  );
  // The sync tool kept the good file as a conflict copy; the one under the real name arrived cut short.
  const whole = readFileSync(configFile);
  writeFileSync(conflictCopy, whole);
  writeFileSync(configFile, whole.subarray(0, Math.floor(whole.length / 2)));
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

// The Shop card's environment badges as [text, whether it carries the damaged mark], read in one script.
const shopBadges = () =>
  driver.executeScript(
    `const card = [...document.querySelectorAll('article')].find((a) => a.querySelector('h3')?.textContent === 'Shop');
     return card ? [...card.querySelectorAll('button:not([title])')].map((b) =>
       [b.textContent, b.querySelector('[title=' + JSON.stringify(arguments[0]) + ']') !== null]) : null;`,
    damagedTitle,
  );

async function badgesBecome(expected) {
  let seen;
  await page.waitUntil(
    async () => {
      seen = await shopBadges();
      return JSON.stringify(seen) === JSON.stringify(expected);
    },
    `the Shop badges stayed ${JSON.stringify(seen)}, not ${JSON.stringify(expected)}`,
  );
}

const savedAt = (version) => driver.executeScript('return new Date(arguments[0]).toLocaleString()', version.updated_at);
const damagedRegion = 'section[aria-label="Damaged config"]';
const countOf = async (css) => (await driver.findElements(By.css(css))).length;

// What falls short of its contrast in the light theme on the screen as it stands; the dark theme
// keeps its palette.
async function lightThemeShortfalls() {
  await driver.actions().move({ x: 2, y: 2 }).perform();
  await driver.executeAsyncScript(`const [done] = arguments;
    document.documentElement.classList.add('light');
    document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity).forEach((a) => a.finish());
    requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
  const measured = await measureContrast(driver);
  await driver.executeScript('document.documentElement.classList.remove("light")');
  assert.ok(measured.length > 10, `only ${measured.length} things were measured`);
  return measured.filter((e) => e.ratio < e.need).map((e) => `${e.kind} "${e.what}" ${e.ratio.toFixed(2)} < ${e.need}`);
}

test('a viewer is shown nothing of the damaged configuration', async () => {
  await page.unlock(vault, ...VIEWER);
  await badgesBecome([['Prod(1)', false]]);
  await page.lock();
});

test('the dashboard marks it, the Configs page shows its text and version, and Keep this version repairs it', async () => {
  await page.unlock(vault, ...ADMIN);
  const { other_versions: versions } = await call('get_config', { project: 'Shop', environment: 'dev' });
  assert.equal(versions.length, 1);
  const [version] = versions;
  await badgesBecome([
    ['DevDamaged', true],
    ['Prod(1)', false],
  ]);
  assert.deepEqual(await lightThemeShortfalls(), []);
  await page.click('Dev', By.xpath('//article[.//h3="Shop"]//button[starts-with(normalize-space(), "Dev")]'));
  await page.waitForLocation('/configs?project=Shop&env=dev');

  const region = await page.waitFor(By.css(damagedRegion), 'no damaged text');
  await page.waitUntil(async () => (await region.getText()) !== '', 'the damaged text was not drawn');
  assert.equal(await page.alert(), damagedText);
  const line = `Another version saved ${await savedAt(version)} (2 properties) is in the vault.`;
  await page.waitFor(By.xpath(`//section//span[normalize-space(.)=${JSON.stringify(line)}]`), `no line ${line}`);
  // Nothing that reads or changes the document it does not have.
  for (const css of ['[placeholder="Filter properties..."]', '[title="Copy all as JSON"]', '[title="Edit value"]'])
    assert.equal(await countOf(css), 0, css);
  assert.equal((await driver.findElements(By.xpath('//button[normalize-space()="Advanced"]'))).length, 0);
  assert.deepEqual(await lightThemeShortfalls(), []);

  await page.click('View');
  await page.waitFor(byText('kept'), 'the version was not shown');
  assert.equal(await countOf('[title="Edit value"]'), 0, 'the version in view is read only');
  assert.equal(await countOf(damagedRegion), 1);

  desk.answerNext({ dialog: 'message', reply: 'Yes' });
  const asked = desk.dialogs().length;
  await page.click('Keep this version');
  await page.waitUntil(async () => desk.dialogs().length > asked, 'the question was not asked');
  assert.equal(
    desk.dialogs().at(-1).arguments.message,
    `Keep the version saved ${await savedAt(version)} as the "dev" config for "Shop"?\n\nIt replaces the damaged config, and its own copy is removed.`,
  );
  await page.waitUntil(async () => (await countOf(damagedRegion)) === 0, 'the damaged text stayed');
  // The count and its word are two text nodes.
  await page.waitFor(By.xpath('//div[normalize-space(.)="2 properties"]'), 'no count of 2 properties');
  await page.waitUntil(async () => (await countOf('[title="Edit value"]')) > 0, 'the repaired config is not editable');
  assert.equal(await countOf('section[aria-label="Other versions"]'), 0);
  assert.equal(existsSync(conflictCopy), false);
  const repaired = await call('get_config', { project: 'Shop', environment: 'dev' });
  assert.deepEqual([repaired.data, repaired.other_versions, 'damaged' in repaired], [good, [], false]);

  await page.follow('Dashboard', '/dashboard');
  await badgesBecome([
    ['Dev(2)', false],
    ['Prod(1)', false],
  ]);
});
