// Whole documents in the real window: numbers beyond a double's precision survive Advanced
// Edit, Copy all and Export exactly as the back end sent them.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { memberText } from '../../interface/src/lib/exactJson.js';
import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, xClipboard } from './support/page.mjs';
import { invokeOk } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'team');
const exports = join(desk.root, 'exports');
mkdirSync(exports);
const ADMIN = ['alice', 'correct horse'];
// Stored from this text: integers beyond 2^53, one negative, which JSON.parse would round.
const STORED = '{"big":12345678901234567890,"list":[9007199254740993,[-1234567890123456789]]}';
const EXPORTED =
  '{\n  "big": 12345678901234567890,\n  "list": [\n    9007199254740993,\n    [\n      -1234567890123456789\n    ]\n  ]\n}';
let driver;
let page;

const call = (command, args) => invokeOk(driver, command, args);

// "get_config"'s reply text as the back end wrote it, before any parsing in the page.
const storedReplyText = () =>
  driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    window.__TAVRENOK__.invoke('get_config', { project: 'numbers', environment: 'dev' })
      .then((reply) => done(reply[Symbol.for('tavrenok.replyText')]), (error) => done('failed: ' + error));`);
const dataOf = (replyText) => memberText(replyText, 'data');

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await call('init_vault', { vaultPath: vault, username: ADMIN[0], passphrase: ADMIN[1] });
  await call('store_config', { project: 'numbers', environment: 'dev', jsonContent: STORED });
  await call('lock_vault', {});
  await page.unlock(vault, ...ADMIN);
  await page.click('Configs');
  await page.click('numbers');
  await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
  await page.waitFor(By.css('[placeholder="Filter properties..."]'));
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

describe('numbers beyond a double', () => {
  test('the back end sends them as stored', async () => {
    assert.equal(dataOf(await storedReplyText()), STORED);
  });

  test('Copy all and Export hold them exactly', async () => {
    await page.clickTitled('Copy all as JSON');
    await page.waitUntil(async () => xClipboard() === EXPORTED, 'Copy all did not put the exact text on the clipboard');
    const target = join(exports, 'numbers.json');
    desk.answerNext({ dialog: 'save', reply: target });
    await page.click('Export');
    await page.waitFor(By.xpath(`//*[normalize-space()=${JSON.stringify(`Exported to ${target}`)}]`));
    assert.equal(readFileSync(target, 'utf8'), EXPORTED);
  });

  test('an Advanced save without a change stores the same numbers', async () => {
    await page.click('Advanced');
    const area = await page.waitFor(By.css('textarea'));
    assert.equal(await area.getAttribute('value'), EXPORTED);
    await page.successLineGone();
    await page.click('Save');
    await page.waitUntil(
      async () => (await driver.findElements(By.css('textarea'))).length === 0,
      'the panel stayed open',
    );
    assert.equal(dataOf(await storedReplyText()), STORED);
  });
});

describe('a whole-document save against a configuration changed since it was shown', () => {
  const REFUSAL =
    'This configuration was changed by someone else since you opened it. Refresh to see the change; your text is kept.';

  test('is refused with the typed text kept; after a refresh the same text saves', async () => {
    await page.click('Advanced');
    const area = await page.waitFor(By.css('textarea'));
    await area.clear();
    await area.sendKeys('{"mine": 1}');
    // A teammate's save, straight through the back end: the page still shows the older one.
    await call('update_config_raw', { project: 'numbers', environment: 'dev', jsonContent: '{"theirs": 2}' });

    await page.click('Save');
    assert.equal(await page.alert(), REFUSAL);
    assert.equal(await area.getAttribute('value'), '{"mine": 1}');
    assert.equal(dataOf(await storedReplyText()), '{"theirs":2}');

    await page.clickTitled('Refresh');
    await page.waitFor(
      By.xpath('//*[normalize-space()="1 properties"]'),
      "the refresh did not bring the teammate's document",
    );
    const kept = await page.waitFor(By.css('textarea'));
    assert.equal(await kept.getAttribute('value'), '{"mine": 1}');
    await page.click('Save');
    await page.waitUntil(
      async () => (await driver.findElements(By.css('textarea'))).length === 0,
      'the panel stayed open',
    );
    assert.equal(dataOf(await storedReplyText()), '{"mine":1}');
  });
});
