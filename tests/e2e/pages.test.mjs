// The Search, Import, Users, Settings and About pages in the real window, on a vault made
// through the commands. Screenshots of each page, in both themes and at the window's
// smallest size, go to TAVRENOK_E2E_SCREENSHOTS.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { button, inPage, openScreen, prepareVault } from './support/page.mjs';
import { invoke } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(desk.root, 'team vault');
const alice = { username: 'alice', passphrase: 'correct horse' };
const people = [
  { username: 'eddie', role: 'editor', passphrase: 'editor passphrase' },
  { username: 'devon', role: 'developer', passphrase: 'developer passphrase' },
  { username: 'vera', role: 'viewer', passphrase: 'viewer passphrase' },
];
const configs = [
  {
    project: 'PaymentAPI',
    environment: 'Development',
    json: { Database: { ConnectionString: 'Server=dev', Timeout: 30 }, ClientId: 'dev-client' },
  },
  {
    project: 'PaymentAPI',
    environment: 'Production',
    json: { Database: { ConnectionString: 'Server=prod' }, ClientId: 'prod-client' },
  },
  { project: 'PaymentAPI', environment: 'UAT', json: { ClientId: 'uat-client', Flags: [1, 'two', null] } },
  { project: 'WebApp', environment: 'Staging', json: { Api: { Key: 'k-123', Retries: 3 }, ClientId: 'web-client' } },
];

let driver;
let screen;

async function start() {
  ({ driver, screen } = await openScreen(desk, driver));
}

before(async () => {
  await start();
  await screen.load('/');
  await prepareVault(driver, vault, alice, { users: people, configs });
});
after(async () => {
  await driver?.quit();
  desk.remove();
});

const signIn = (who) => screen.unlock(vault, who.username, who.passphrase);

// Every page at the window's smallest size as well.
async function pictures(name) {
  await screen.screenshot(name);
  await screen.atSize(900, 600, () => screen.screenshot(`${name}-900x600`));
}

const searchField = () => screen.waitFor(By.css('input[placeholder^="Search property names"]'));
const searchButton = inPage(`button[normalize-space()='Search']`);
const marks = () => driver.executeScript('return [...document.querySelectorAll("mark")].map((m) => m.textContent)');
// Each group as "project / environment" and its rows as "key = value".
// The drawn result rows read as groups: a heading row opens a group, a hit row joins it.
const groups = () =>
  driver.executeScript(`const found = [];
  for (const row of document.querySelectorAll('[aria-label="Search results"] [data-row]')) {
    const text = row.innerText.replace(/\\s+/g, ' ').trim();
    if (row.querySelector('[role=heading]')) found.push({ heading: text, rows: [] });
    else if (text !== '') found.at(-1).rows.push(text);
  }
  return found;`);

describe('the Search page', () => {
  test('groups hits by project and environment, and the highlight follows the field as it is typed', async () => {
    await signIn(alice);
    await screen.follow('Search', '/search');
    const field = await searchField();
    // The field takes the focus once the page has drawn it.
    await screen.waitUntil(
      () => driver.executeScript('return document.activeElement === arguments[0]', field),
      'the search field did not take the focus',
    );
    await field.sendKeys('connection', Key.ENTER);
    await screen.waitUntil(async () => (await groups()).length === 2, 'no two groups');
    assert.deepEqual(await groups(), [
      { heading: 'PaymentAPI / Development', rows: ['Database:ConnectionString = "Server=dev"'] },
      { heading: 'PaymentAPI / Production', rows: ['Database:ConnectionString = "Server=prod"'] },
    ]);
    assert.deepEqual(await marks(), ['Connection', 'Connection']);
    await field.sendKeys('STR');
    await screen.waitUntil(
      async () => (await marks())[0] === 'ConnectionStr',
      'the highlight did not follow the field',
    );
    assert.deepEqual(await marks(), ['ConnectionStr', 'ConnectionStr']);
    await pictures('search-results');
  });

  test('a query with spaces around it is sent trimmed; values show by their type', async () => {
    await screen.fill('Search property names across all configs... (e.g. ConnectionString, ClientId)', '   Retries ');
    await screen.click('Search', searchButton);
    await screen.waitUntil(async () => (await groups()).length === 1, 'no group');
    assert.deepEqual(await groups(), [{ heading: 'WebApp / Staging', rows: ['Api:Retries = 3'] }]);
    // The highlight looks for the untrimmed text, which the key path does not hold.
    assert.deepEqual(await marks(), []);
    await screen.fill('Search property names across all configs... (e.g. ConnectionString, ClientId)', 'flags');
    await screen.click('Search', searchButton);
    await screen.waitUntil(async () => (await groups())[0]?.heading === 'PaymentAPI / UAT', 'no UAT group');
    assert.deepEqual((await groups())[0].rows, ['Flags = [1,"two",null]']);
  });

  test('a search without hits shows the no-result lines, which follow the field', async () => {
    const field = await screen.fill(
      'Search property names across all configs... (e.g. ConnectionString, ClientId)',
      'nosuchkey',
    );
    await field.sendKeys(Key.ENTER);
    await screen.waitForText('No properties matching "nosuchkey"');
    await screen.waitForText('Try a partial name like "Key", "Connection", or "Secret"');
    await field.sendKeys(' at all');
    await screen.waitForText('No properties matching "nosuchkey at all"');
    await pictures('search-empty');
  });

  test('a developer finds hits only in the Dev and UAT environments', async () => {
    await signIn(people[1]);
    await screen.follow('Search', '/search');
    (await searchField()).sendKeys('ClientId', Key.ENTER);
    await screen.waitUntil(async () => (await groups()).length > 0, 'no groups');
    assert.deepEqual(await groups(), [
      { heading: 'PaymentAPI / Development', rows: ['ClientId = "dev-client"'] },
      { heading: 'PaymentAPI / UAT', rows: ['ClientId = "uat-client"'] },
    ]);
  });
});

describe('the Import page', () => {
  const textArea = () => screen.waitFor(By.css('textarea'));
  const typeJson = async (text) => {
    const area = await textArea();
    await driver.executeScript(
      'arguments[0].value = ""; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
      area,
    );
    await area.sendKeys(text);
  };

  test('an editor who follows the side bar is told that admins only may import', async () => {
    await signIn(people[0]);
    await screen.follow('Import', '/import');
    await screen.waitForText('Admin access required');
    await screen.waitForText('Only admins can import config files');
    assert.equal(await screen.has(By.css('textarea')), false);
    await pictures('import-editor');
  });

  test('each check of the page shows its text and sends nothing', async () => {
    await signIn(alice);
    await screen.follow('Import', '/import');
    const store = button('Store Config');
    await screen.click('Store Config', store);
    assert.equal(await screen.alert(), 'Project name is required');
    await screen.fill('e.g. PaymentAPI', 'Orders');
    await screen.click('Store Config', store);
    assert.equal(await screen.alert(), 'Environment name is required');
    await screen.fill('e.g. Production, Development, UAT, Staging', 'Development');
    await screen.click('Store Config', store);
    assert.equal(await screen.alert(), 'Paste or select a JSON config file');
    await typeJson('{"Orders": ');
    assert.equal(await screen.alert(), 'Invalid JSON — please fix before importing');
    await screen.click('Store Config', store);
    assert.equal(await screen.alert(), 'Invalid JSON');
    await pictures('import-error');
    const listed = await invoke(driver, 'get_session', {});
    assert.deepEqual(
      listed.value.projects.map((p) => p.name),
      ['PaymentAPI', 'WebApp'],
    );
  });

  test('a file picked in the dialog is stored, and the page takes the new project list', async () => {
    const folder = join(desk.files, 'import');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'notes.json'), 'Timeout = 30');
    writeFileSync(join(folder, 'orders.json'), JSON.stringify({ Orders: { Queue: 'orders', Workers: 4 } }, null, 2));

    desk.answerNext({ dialog: 'open', reply: join(folder, 'notes.json') });
    await typeJson('{"kept": true}');
    await screen.click('Click to select a JSON file');
    assert.equal(await screen.alert(), 'File is not valid JSON at line 1, column 1');
    assert.equal(await (await textArea()).getAttribute('value'), '{"kept": true}');

    // Saved with a byte-order mark, as some editors save JSON: read without it.
    const marked = JSON.stringify({ Marked: { Bom: true } }, null, 2);
    writeFileSync(join(folder, 'marked.json'), `\uFEFF${marked}`);
    desk.answerNext({ dialog: 'open', reply: join(folder, 'marked.json') });
    await screen.click('Click to select a JSON file');
    await screen.waitForText('marked.json');
    assert.equal(await (await textArea()).getAttribute('value'), marked);
    assert.equal(await screen.has(By.css('[role=alert]')), false);

    // The button now names the picked file.
    desk.answerNext({ dialog: 'open', reply: join(folder, 'orders.json') });
    await screen.click('marked.json', button('marked.json'));
    await screen.waitForText('orders.json');
    assert.deepEqual(desk.dialogs().at(-1), {
      dialog: 'open',
      arguments: { options: { multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }], theme: 'dark' } },
      answer: 'scripted',
    });
    assert.equal(
      await (await textArea()).getAttribute('value'),
      JSON.stringify({ Orders: { Queue: 'orders', Workers: 4 } }, null, 2),
    );
    await screen.fill('e.g. PaymentAPI', '  Orders ');
    await screen.fill('e.g. Production, Development, UAT, Staging', ' Development ');
    await screen.click('Store Config', button('Store Config'));
    assert.equal(await screen.status(), 'Stored 2 properties for Orders / Development');
    await screen.waitUntil(
      async () => (await (await textArea()).getAttribute('value')) === '',
      'the text area was not emptied',
    );
    assert.equal(await screen.has(By.xpath("//*[normalize-space(text())='orders.json']")), false);
    await pictures('import-stored');
    const suggested = await driver.executeScript(
      'return [...document.querySelectorAll("#project-suggestions option")].map((o) => o.value)',
    );
    assert.deepEqual(suggested, ['PaymentAPI', 'WebApp', 'Orders']);
  });

  test('pasted JSON is stored as typed, and the new project is on the dashboard and the Configs page without a new unlock', async () => {
    await screen.fill('e.g. Production, Development, UAT, Staging', 'UAT');
    await typeJson('[1, 2, 3]');
    await screen.click('Store Config', button('Store Config'));
    await screen.waitUntil(
      async () => (await screen.status()) === 'Stored 0 properties for Orders / UAT',
      'no success line',
    );
    const session = await invoke(driver, 'get_session', {});
    const orders = session.value.projects.find((p) => p.name === 'Orders');
    assert.deepEqual(
      orders.environments.map((e) => e.name),
      ['Development', 'UAT'],
    );

    // The dashboard and the Configs page draw from the project list the page now holds.
    await screen.follow('Dashboard', '/dashboard');
    await screen.waitFor(By.xpath("//h3[normalize-space()='Orders']"), 'no Orders card on the dashboard');
    const totals = await driver.executeScript(
      'return [...document.querySelectorAll(".text-2xl")].map((e) => e.textContent)',
    );
    assert.equal(totals[0], '3', 'the dashboard counts three projects');
    await screen.click('Configs', By.xpath("//aside//button[normalize-space()='Configs']"));
    await screen.waitFor(inPage("button[@title='Orders']"), 'no Orders button on the Configs page');
  });
});

describe('the Users page', () => {
  const cards = () =>
    driver.executeScript(
      'return [...document.querySelectorAll("aside + * .rounded-xl.flex")].map((c) => c.innerText.replace(/\\s+/g, " ").trim())',
    );
  const cardButton = (name, label) =>
    By.xpath(
      `//aside/following-sibling::*//div[contains(@class,'rounded-xl')][.//span[normalize-space()='${name}']]//button[${label}]`,
    );
  const userNames = async () => (await invoke(driver, 'list_users', {})).value.users.map((u) => u.username);

  test('lists every user, the signed-in one marked "(you)" with no trash button', async () => {
    await signIn(alice);
    await screen.follow('Users', '/users');
    await screen.waitUntil(async () => (await cards()).length === 4, 'no four cards');
    const shown = await cards();
    assert.match(shown[0], /^AL alice Admin \(you\) Added .+$/);
    assert.match(shown[2], /^DE devon Developer Added .+ · Dev \+ UAT only$/);
    assert.equal(await screen.has(cardButton('alice', '@title="Remove user"')), false);
    assert.equal(await screen.has(cardButton('eddie', '@title="Remove user"')), true);
    await pictures('users-list');
  });

  test('adding checks the form, then shows the success line and the name as stored', async () => {
    await screen.click('Add User', inPage("header//button[normalize-space()='Add User']"));
    const add = inPage("section//button[normalize-space()='Add User']");
    await screen.click('Add User', add);
    assert.equal(await screen.alert(), 'Username is required');
    await screen.fill('e.g. sarah', '  Sam ');
    await screen.fill('Min 8 characters', 'seven 7');
    await screen.fill('Confirm', 'seven 7');
    await screen.click('Add User', add);
    assert.equal(await screen.alert(), 'Passphrase must be at least 8 characters');
    await screen.fill('Min 8 characters', 'sam passphrase');
    await screen.fill('Confirm', 'sam passphrasE');
    await screen.click('Add User', add);
    assert.equal(await screen.alert(), 'Passphrases do not match');
    await (await screen.waitFor(By.css('select#new-role option[value=developer]'))).click();
    await screen.fill('Confirm', 'sam passphrase');
    await pictures('users-form');
    await screen.click('Add User', add);
    assert.equal(await screen.status(), 'User "Sam" added as developer');
    await screen.waitUntil(
      async () => (await cards()).some((c) => c.startsWith('SA sam Developer')),
      'sam is not listed',
    );
    assert.equal(await screen.has(By.css('#new-username')), false, 'the form closed');
    assert.ok((await userNames()).includes('sam'));
  });

  test('"No" keeps the user, "Yes" removes it', async () => {
    await screen.click('Remove user', cardButton('sam', '@title="Remove user"'));
    await screen.waitForText('Remove?');
    await screen.click('No', cardButton('sam', "normalize-space()='No'"));
    assert.equal(await screen.has(By.xpath("//*[normalize-space(text())='Remove?']")), false);
    assert.ok((await userNames()).includes('sam'));
    await screen.click('Remove user', cardButton('sam', '@title="Remove user"'));
    await screen.click('Yes', cardButton('sam', "normalize-space()='Yes'"));
    await screen.waitUntil(async () => !(await cards()).some((c) => c.includes(' sam ')), 'sam is still listed');
    assert.equal((await userNames()).includes('sam'), false);
  });

  // The back end acts as the session's own user, whose card has no trash button, so the
  // page cannot ask it to remove the last admin; a refused add shows how a refusal reads.
  test("the back end's refusal is shown unchanged, and the form keeps its fields", async () => {
    await screen.click('Add User', inPage("header//button[normalize-space()='Add User']"));
    await screen.fill('e.g. sarah', 'Eddie');
    await screen.fill('Min 8 characters', 'another passphrase');
    await screen.fill('Confirm', 'another passphrase');
    await screen.click('Add User', inPage("section//button[normalize-space()='Add User']"));
    assert.equal(await screen.alert(), 'User already exists: Eddie');
    assert.equal(await (await screen.waitFor(By.css('#new-username'))).getAttribute('value'), 'Eddie');
    assert.equal((await userNames()).filter((name) => name === 'eddie').length, 1);
  });
});

describe('the Settings and About pages', () => {
  test('the theme switch applies at once, with no colour transition, and survives a restart', async () => {
    await signIn(alice);
    await screen.follow('Settings', '/settings');
    await screen.waitForText(vault);
    await pictures('settings');
    // Two frames on, a fade of 0.15 s would still be running.
    const switched = await driver.executeAsyncScript(`const done = arguments[0];
      [...document.querySelectorAll('button')].find((b) => b.textContent === 'Light').click();
      requestAnimationFrame(() => requestAnimationFrame(() => done({
        light: document.documentElement.classList.contains('light'),
        stored: localStorage.getItem('tavrenok:theme'),
        transitions: document.getAnimations().filter((a) => a instanceof CSSTransition).length,
        select: getComputedStyle(document.querySelector('select')).backgroundColor,
        body: getComputedStyle(document.body).backgroundColor,
      })));`);
    assert.deepEqual(switched, {
      light: true,
      stored: 'light',
      transitions: 0,
      select: 'rgb(255, 255, 255)',
      body: 'rgb(255, 255, 255)',
    });

    await start();
    assert.equal(await driver.executeScript('return document.documentElement.classList.contains("light")'), true);
    await signIn(alice);
    await screen.follow('Settings', '/settings');
    const pressed = await driver.executeScript(
      'return [...document.querySelectorAll("button[aria-pressed=true]")].map((b) => b.textContent)',
    );
    assert.deepEqual(pressed, ['Light']);
    await screen.click('Dark');
    assert.equal(await driver.executeScript('return localStorage.getItem("tavrenok:theme")'), 'dark');
    assert.equal(await driver.executeScript('return document.documentElement.classList.contains("light")'), false);
  });

  test('a link button of the About page reaches the browser of the desktop', async () => {
    await screen.click('About', By.xpath("//aside//button[normalize-space()='About']"));
    await screen.waitForLocation('/about');
    await pictures('about');
    const seen = desk.openedUrls().length;
    await screen.click('Argon2 key derivation (RFC 9106)');
    const opened = await desk.waitForOpened(seen + 1, 10000);
    assert.equal(opened.at(-1), 'https://www.rfc-editor.org/rfc/rfc9106');
    await pictures('about-links');
  });
});
