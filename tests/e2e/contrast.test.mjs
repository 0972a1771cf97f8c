// Contrast over every screen as drawn in the window, in both themes: in the light theme each
// text reaches 4.5:1 against what it stands on (3:1 from 18 px on), and icons, placeholders
// aside, and field borders 3:1; the dark theme keeps the palette as it is. The lowest figures
// of each theme are printed.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { measureContrast } from './support/contrast.mjs';
import { button, inPage, openScreen, prepareVault } from './support/page.mjs';

const desk = new PluginsDesk();
const vault = join(desk.root, 'vault');
const alice = { username: 'alice', passphrase: 'correct horse' };
const eddie = { username: 'eddie', role: 'editor', passphrase: 'editor passphrase' };
const configs = [
  { project: 'PaymentAPI', environment: 'Development', json: { Db: { ConnectionString: 'x', Timeout: 5 }, On: true } },
  { project: 'PaymentAPI', environment: 'Production', json: { Db: { ConnectionString: 'y' }, List: [1, 2] } },
  { project: 'PaymentAPI', environment: 'UAT', json: { Db: { Pool: null } } },
  { project: 'WebApp', environment: 'Staging', json: { Key: 'k' } },
  { project: 'WebApp', environment: 'qa', json: { Key: 'q' } },
];
let driver;
let screen;
const seen = { dark: [], light: [] };

before(async () => {
  ({ driver, screen } = await openScreen(desk));
  await screen.load('/');
  await prepareVault(driver, vault, alice, { users: [eddie], configs });
});
after(async () => {
  await driver?.quit();
  desk.remove();
});

// Measures the screen as it stands, in each theme, with the pointer over nothing that reacts.
async function measure(name) {
  await driver.actions().move({ x: 2, y: 2 }).perform();
  for (const theme of ['dark', 'light']) {
    await driver.executeAsyncScript(
      `const [theme, done] = arguments;
      document.documentElement.classList.toggle('light', theme === 'light');
      document.getAnimations().forEach((a) => a.finish());
      requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
      theme,
    );
    for (const entry of await measureContrast(driver)) seen[theme].push({ ...entry, screen: name });
  }
  await driver.executeScript('document.documentElement.classList.remove("light")');
}

test('every screen is measured in both themes', async () => {
  await screen.load('/');
  await screen.click('Open Vault');
  await screen.alert();
  await measure('vault screen');
  await screen.fill('/path/to/vault or shared folder', join(desk.root, 'new'));
  await screen.click('New Vault');
  await screen.waitForText('Create New Vault');
  await measure('create step');

  await screen.unlock(vault, alice.username, alice.passphrase);
  await measure('dashboard');
  await screen.follow('Configs', '/configs');
  await measure('configs');
  await screen.click('PaymentAPI', inPage("button[@title='PaymentAPI']"));
  await screen.click('Development', inPage("button[starts-with(normalize-space(), 'Development')]"));
  await screen.waitForText('ConnectionString');
  await measure('configuration tree');

  await screen.follow('Search', '/search');
  const field = await screen.fill(
    'Search property names across all configs... (e.g. ConnectionString, ClientId)',
    'db',
  );
  await screen.click('Search', inPage("button[normalize-space()='Search']"));
  await screen.waitFor(By.css('mark'));
  await measure('search results');
  await field.sendKeys('-nothing');
  await screen.click('Search', inPage("button[normalize-space()='Search']"));
  await screen.waitForText('No properties matching "db-nothing"');
  await measure('search without hits');

  await screen.follow('Import', '/import');
  await measure('import');
  await screen.click('Store Config', button('Store Config'));
  await screen.alert();
  await measure('import error');
  await screen.fill('e.g. PaymentAPI', 'Orders');
  await screen.fill('e.g. Production, Development, UAT, Staging', 'Development');
  await (await screen.waitFor(By.css('textarea'))).sendKeys('{"a": 1}');
  await screen.click('Store Config', button('Store Config'));
  await screen.status();
  await measure('import stored');

  await screen.follow('Users', '/users');
  await screen.waitForText('eddie');
  await screen.click('Remove user', By.css('button[title="Remove user"]'));
  await screen.waitForText('Remove?');
  await screen.click('Add User', inPage("header//button[normalize-space()='Add User']"));
  await screen.click('Add User', inPage("section//button[normalize-space()='Add User']"));
  await screen.alert();
  await measure('users');
  await screen.fill('e.g. sarah', 'sam');
  await screen.fill('Min 8 characters', 'sam passphrase');
  await screen.fill('Confirm', 'sam passphrase');
  await screen.click('Add User', inPage("section//button[normalize-space()='Add User']"));
  await screen.status();
  await measure('users added');

  await screen.follow('Settings', '/settings');
  await measure('settings');
  await screen.click('About', By.xpath("//aside//button[normalize-space()='About']"));
  await screen.waitForLocation('/about');
  await measure('about');

  await screen.unlock(vault, eddie.username, eddie.passphrase);
  await screen.follow('Import', '/import');
  await screen.waitForText('Admin access required');
  await measure('import for an editor');
});

const lowest = (entries) => {
  const byKind = {};
  for (const entry of entries) {
    if (!byKind[entry.kind] || entry.ratio < byKind[entry.kind].ratio) byKind[entry.kind] = entry;
  }
  return Object.fromEntries(
    Object.entries(byKind).map(([kind, e]) => [kind, `${e.ratio.toFixed(2)} (${e.screen}: ${e.what})`]),
  );
};

test('in the light theme every text, icon, placeholder and field border reaches its contrast', () => {
  assert.ok(seen.light.length > 300, `only ${seen.light.length} things were measured`);
  console.log('light theme, lowest:', JSON.stringify(lowest(seen.light), null, 2));
  const failing = seen.light
    .filter((e) => e.ratio < e.need)
    .map((e) => `${e.screen}: ${e.kind} "${e.what}" ${e.ratio.toFixed(2)} < ${e.need}`);
  assert.deepEqual([...new Set(failing)], []);
});

test('the dark theme keeps its palette', async () => {
  console.log('dark theme, lowest:', JSON.stringify(lowest(seen.dark), null, 2));
  const palette = await driver.executeScript(`const style = getComputedStyle(document.documentElement);
    return [50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950].map((step) => style.getPropertyValue('--vault-' + step).trim());`);
  assert.deepEqual(palette, [
    '240 244 248',
    '217 226 236',
    '188 204 220',
    '159 179 200',
    '130 154 177',
    '98 125 152',
    '72 101 129',
    '51 78 104',
    '36 59 83',
    '16 42 67',
    '10 25 41',
  ]);
  const colours = await driver.executeScript(`const probe = document.createElement('span');
    document.body.append(probe);
    const read = (cls) => { probe.className = cls; return getComputedStyle(probe).color; };
    const found = ['text-accent', 'text-danger', 'text-success', 'text-vault-400', 'text-vault-500', 'text-blue'].map(read);
    probe.remove();
    return found;`);
  assert.deepEqual(colours, [
    'rgb(232, 168, 56)',
    'rgb(248, 113, 113)',
    'rgb(52, 211, 153)',
    'rgb(130, 154, 177)',
    'rgb(98, 125, 152)',
    'rgb(96, 165, 250)',
  ]);
});
