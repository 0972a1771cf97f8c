// The configuration tree by keyboard in the real window: one Tab stop, walked with the
// arrow keys from its first row to its last, the focused row's actions reached with Tab,
// Enter editing a leaf, and the focus back on the row after its editor is saved or cancelled.

import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, prepareVault } from './support/page.mjs';
import { invoke } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'keys');
const ADMIN = { username: 'alice', passphrase: 'correct horse' };
const DOCUMENT = { db: { host: 'localhost', port: 5432, pool: { max: 5 } }, debug: true, servers: ['a', 'b'] };
let driver;
let page;

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await prepareVault(driver, vault, ADMIN, { configs: [{ project: 'api', environment: 'dev', json: DOCUMENT }] });
  await page.unlock(vault, ADMIN.username, ADMIN.passphrase);
  await page.click('Configs');
  await page.click('api');
  await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
  await page.waitFor(By.css('[role=tree] [role=treeitem]'));
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

async function stored() {
  const reply = await invoke(driver, 'get_config', { project: 'api', environment: 'dev' });
  assert.equal(reply.ok, true, JSON.stringify(reply));
  return reply.value.data;
}

// Keys go to whatever has the focus, as the keyboard's do.
const press = (...keys) =>
  driver
    .actions()
    .sendKeys(...keys)
    .perform();
const SHIFT_TAB = 'Shift+Tab';
const pressKey = (key) =>
  key === SHIFT_TAB ? driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform() : press(key);

// Where the focus is: in the tree or not (Tab past the page's last element takes the focus
// out of the page), the tree item or button it is on, and that item's key label.
const focused = () =>
  driver.executeScript(`const active = document.activeElement;
    const item = active.closest('[role=treeitem]');
    return { inTree: document.hasFocus() && active.closest('[role=tree]') !== null, role: active.getAttribute('role'), title: active.title,
      key: item?.querySelector('[class*="text-tree-key"]')?.textContent ?? (item ? '' : null) };`);

// Presses `key` and waits until the focus has moved: the web process takes the key after
// the action returns. Returns where the focus went.
async function step(key) {
  const before = JSON.stringify(await focused());
  await pressKey(key);
  let where;
  await page.waitUntil(async () => {
    where = await focused();
    return JSON.stringify(where) !== before;
  }, `the key did not move the focus from ${before}`);
  return where;
}

// Presses `key` and waits until the focus has moved on to the tree item `expected`.
async function pressTo(key, expected) {
  await press(key);
  await page.waitUntil(async () => {
    const where = await focused();
    return where.role === 'treeitem' && where.key === expected;
  }, `${key} did not take the focus to ${expected}`);
}

describe('the configuration tree by keyboard', () => {
  test('is one Tab stop: Tab from the filter field reaches its first row', async () => {
    await driver.executeScript('document.querySelector(\'[placeholder="Filter properties..."]\').focus()');
    const passed = [];
    while (passed.length < 12 && !passed.at(-1)?.inTree) passed.push(await step(Key.TAB));
    assert.deepEqual(passed.at(-1), { inTree: true, role: 'treeitem', title: '', key: '' });
    assert.equal(
      await driver.executeScript('return document.querySelectorAll(\'[role=tree] [tabindex="0"]\').length'),
      1,
      'only the active row is in the Tab order',
    );
  });

  test('the arrow keys walk it from the first row to the last, open and close, and Home and End reach the ends', async () => {
    const walk = [];
    for (let count = 0; count < 8; count += 1) walk.push((await step(Key.ARROW_DOWN)).key);
    // The back end gives the members in key order.
    assert.deepEqual(walk, ['db', 'host', 'pool', 'port', 'debug', 'servers', '0', '1']);
    // Down on the last row stays there: the Up after it comes from the last row.
    await press(Key.ARROW_DOWN);
    await pressTo(Key.ARROW_UP, '0');
    await pressTo(Key.ARROW_LEFT, 'servers');
    await press(Key.ARROW_LEFT);
    await page.waitUntil(
      async () => (await driver.executeScript('return document.querySelectorAll("[role=treeitem]").length')) === 7,
      'Left did not close servers',
    );
    await pressTo(Key.ARROW_UP, 'debug');
    await pressTo(Key.ARROW_UP, 'port');
    await pressTo(Key.ARROW_UP, 'pool');
    await press(Key.ARROW_RIGHT);
    await pressTo(Key.ARROW_RIGHT, 'max');
    await pressTo(Key.ARROW_LEFT, 'pool');
    await pressTo(Key.HOME, '');
    await pressTo(Key.END, 'servers');
    const items = await driver.executeScript(`return [...document.querySelectorAll('[role=treeitem]')].map((item) =>
      [item.getAttribute('aria-level'), item.getAttribute('aria-expanded'), item.querySelector('[class*="text-tree-key"]')?.textContent ?? ''])`);
    assert.deepEqual(items, [
      ['1', 'true', ''],
      ['2', 'true', 'db'],
      ['3', null, 'host'],
      ['3', 'true', 'pool'],
      ['4', null, 'max'],
      ['3', null, 'port'],
      ['2', null, 'debug'],
      ['2', 'false', 'servers'],
    ]);
  });

  test('Tab from a row reaches its actions, and one more Tab leaves the tree', async () => {
    await pressTo(Key.HOME, '');
    await pressTo(Key.ARROW_DOWN, 'db');
    await pressTo(Key.ARROW_DOWN, 'host');
    const stops = [];
    for (let count = 0; count < 3; count += 1) stops.push(await step(Key.TAB));
    assert.deepEqual(stops, [
      { inTree: true, role: null, title: 'Copy value', key: 'host' },
      { inTree: true, role: null, title: 'Edit value', key: 'host' },
      { inTree: true, role: null, title: 'Delete property', key: 'host' },
    ]);
    // Shift+Tab comes back through the same row's actions to the row.
    const back = [];
    for (let count = 0; count < 3; count += 1) back.push(await step(SHIFT_TAB));
    assert.deepEqual(back, [
      { inTree: true, role: null, title: 'Edit value', key: 'host' },
      { inTree: true, role: null, title: 'Copy value', key: 'host' },
      { inTree: true, role: 'treeitem', title: '', key: 'host' },
    ]);
    // The tree is the page's last control: the Tab after the row's last action leaves it,
    // and the page.
    for (let count = 0; count < 3; count += 1) await step(Key.TAB);
    assert.equal((await step(Key.TAB)).inTree, false);
  });

  test('Enter edits the focused leaf; saving and cancelling give the focus back to the row', async () => {
    const field = async () => {
      const found = await page.waitFor(By.css('input[aria-label="New value"]'));
      await page.waitUntil(
        () => driver.executeScript('return document.activeElement === arguments[0]', found),
        'the editor did not take the focus',
      );
      return found;
    };
    const backOnHost = (what) =>
      page.waitUntil(async () => {
        const where = await focused();
        return where.role === 'treeitem' && where.key === 'host';
      }, `the focus is not back on the row after ${what}`);

    // A click on the row brings the focus back into the page, on that row.
    await (await page.waitFor(By.xpath('//*[@role="treeitem"][./span[normalize-space()="host"]]'))).click();
    await backOnHost('the click');
    await press(Key.ENTER);
    assert.equal(await (await field()).getAttribute('value'), 'localhost');
    await press(Key.END, '.internal', Key.ENTER);
    await backOnHost('Enter');
    await page.waitUntil(async () => (await stored()).db.host === 'localhost.internal', 'the edit was not stored');
    await page.waitFor(By.xpath('//span[normalize-space()=\'"localhost.internal"\']'));
    await backOnHost('the stored reply');

    await press(Key.ENTER);
    await field();
    await press('typed then dropped', Key.ESCAPE);
    await backOnHost('Escape');
    assert.equal(await page.has(By.css('input[aria-label="New value"]')), false);

    await press(Key.ENTER);
    await field();
    await page.click('Esc');
    await backOnHost('"Esc"');

    await press(Key.ENTER);
    await field();
    await page.click('Save');
    await backOnHost('"Save"');
    assert.equal((await stored()).db.host, 'localhost.internal');
  });
});
