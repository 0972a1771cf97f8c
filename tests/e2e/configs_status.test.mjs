// The Configs page's lines in the real window: the error line across the page's calls, the
// counts of the header and the environment badge after every kind of save, and Advanced
// Edit's opening and its own JSON error.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, prepareVault } from './support/page.mjs';
import { invokeOk } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'team');
const folder = join(vault, '.vault', 'configs', 'api', 'dev');
const exports = join(desk.root, 'exports');
mkdirSync(exports);
const ADMIN = ['alice', 'correct horse'];
// Five properties: the array is one.
const CONFIG = { db: { host: 'localhost', port: 5432 }, debug: true, servers: ['a', 'b'], spare: 1 };
let driver;
let page;

const call = (command, args) => invokeOk(driver, command, args);

const stored = () => call('get_config', { project: 'api', environment: 'dev' });

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await prepareVault(
    driver,
    vault,
    { username: ADMIN[0], passphrase: ADMIN[1] },
    { configs: [{ project: 'api', environment: 'dev', json: CONFIG }] },
  );
  await page.unlock(vault, ...ADMIN);
  await page.click('Configs');
  await page.click('api');
  await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
  await page.waitFor(By.css('[placeholder="Filter properties..."]'));
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

const row = (key) =>
  page.waitFor(
    By.xpath(
      `//div[@role='treeitem'][./*[contains(@class,'text-tree-key') and normalize-space()=${JSON.stringify(key)}]]`,
    ),
    `no tree row ${key}`,
  );

async function editValue(key, text) {
  await page.rowAction(await row(key), 'Edit value');
  const field = await page.waitFor(By.css('input[aria-label="New value"]'));
  await driver.executeScript(
    'arguments[0].value = ""; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
    field,
  );
  await field.sendKeys(text, Key.ENTER);
}

async function remove(key, title = 'Delete property') {
  desk.answerNext({ dialog: 'message', reply: 'Yes' });
  await page.rowAction(await row(key), title);
}

const errorLine = () => driver.executeScript('return document.querySelector("[role=alert]")?.textContent ?? null');

// The header's count line and the environment badge's count, read in one script.
const counts = () =>
  driver.executeScript(`
    const header = [...document.querySelectorAll('div.text-sm.font-medium')]
      .find((e) => / properties$/.test(e.textContent))?.textContent ?? null;
    const badge = [...document.querySelectorAll('section button')]
      .find((b) => b.textContent.startsWith('Dev'))?.querySelector('span.text-xs')?.textContent ?? null;
    return [header, badge];`);

async function countsAre(n) {
  const expected = [`${n} properties`, `(${n})`];
  await page.waitUntil(async () => JSON.stringify(await counts()) === JSON.stringify(expected), `counts ${n}`);
}

describe('the error line', () => {
  test('a value edit and Export leave it; a removal empties it', async () => {
    await remove('0');
    const refusal = await page.alert();
    assert.match(refusal, /^Config not found: /);

    await editValue('debug', 'false');
    await page.waitUntil(async () => (await stored()).data.debug === false, 'debug was not changed');
    await page.waitFor(By.xpath('//span[normalize-space()="false" and contains(@class, "text-tree-boolean")]'));
    assert.equal(await errorLine(), refusal);

    const target = join(exports, 'api.json');
    desk.answerNext({ dialog: 'save', reply: target });
    await page.click('Export');
    assert.equal(await page.status(), `Exported to ${target}`);
    assert.equal(await errorLine(), refusal);

    await remove('spare');
    await page.waitUntil(async () => !('spare' in (await stored()).data), 'spare was not removed');
    await page.waitUntil(async () => (await errorLine()) === null, 'the error line stayed');
  });
});

describe('the counts after a save', () => {
  test('a value edit, a removal and an Advanced save each show the count of the reply', async () => {
    await countsAre(4);
    await editValue('debug', '{"on": true, "level": 2}');
    await countsAre(5);
    await remove('db', 'Remove db and all its children');
    await countsAre(3);
    await page.click('Advanced');
    const area = await page.waitFor(By.css('textarea'));
    await driver.executeScript(
      'arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
      area,
      JSON.stringify({ a: 1, b: 2, c: 3, d: 4, e: 5, f: 6 }),
    );
    await page.click('Save');
    await countsAre(6);
    const { property_count: count } = await stored();
    assert.equal(count, 6);
  });

  test('keeping another version shows its count', async () => {
    // The file a sync tool keeps when two machines saved at once: an older config.enc.
    await call('update_config_raw', { project: 'api', environment: 'dev', jsonContent: '{"older": 1}' });
    const older = readFileSync(join(folder, 'config.enc'));
    await call('update_config_raw', { project: 'api', environment: 'dev', jsonContent: '{"x": 1, "y": 2}' });
    writeFileSync(join(folder, "config (Alice's conflicted copy 2026-12-16).enc"), older);
    // The dashboard asks for the project list as the folder holds it; back on the page, the
    // configuration is loaded again.
    await page.click('Dashboard');
    await page.waitFor(By.xpath('//article//button[starts-with(normalize-space(), "Dev") and contains(., "(2)")]'));
    await driver.navigate().back();
    await page.waitFor(By.css('section[aria-label="Other versions"]'));
    await countsAre(2);
    desk.answerNext({ dialog: 'message', reply: 'Yes' });
    await page.click('Keep this version');
    await countsAre(1);
  });
});

describe('Advanced Edit', () => {
  // Long enough that the text area scrolls.
  const LONG = Object.fromEntries(Array.from({ length: 120 }, (_, i) => [`key${String(i).padStart(3, '0')}`, i]));

  test('opens at the top with the caret at the start', async () => {
    await call('update_config_raw', { project: 'api', environment: 'dev', jsonContent: JSON.stringify(LONG) });
    await page.clickTitled('Refresh');
    await page.click('Advanced');
    const area = await page.waitFor(By.css('textarea'));
    const state = () =>
      driver.executeScript(
        'const a = arguments[0]; return [document.activeElement === a, a.selectionStart, a.selectionEnd, a.scrollTop, a.scrollHeight > a.clientHeight]',
        area,
      );
    await page.waitUntil(async () => (await state())[0], 'the text area has no focus');
    assert.deepEqual(await state(), [true, 0, 0, 0, true]);
  });

  test('its JSON error names the line and the column', async () => {
    const area = await page.waitFor(By.css('textarea'));
    await driver.executeScript(
      'arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
      area,
      '{\n  "a": 1,\n  "b": \n}',
    );
    await page.click('Save');
    assert.match(await page.alert(), /^Invalid JSON: \S.* at line 4, column 1$/);
    await page.click('Cancel');
  });
});
