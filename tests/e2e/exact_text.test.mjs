// Exact document texts in the real window: a configuration holding one 1.2 MB Base64 value
// goes through Advanced Edit, Copy all and Export whole; a row's Edit and "Copy value" keep
// an integer beyond 2^53 as the back end sent it; Import tells a file that is not UTF-8,
// asks before replacing a stored configuration, and keeps its error line in view.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, until } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, button, xClipboard } from './support/page.mjs';
import { invokeOk } from './support/window.mjs';

const desk = new PluginsDesk();
const vault = join(desk.root, 'vault');
const files = join(desk.root, 'files', 'exact');
mkdirSync(files, { recursive: true });
const ADMIN = ['alice', 'correct horse'];

// 900,000 bytes of a fixed pattern make 1,200,000 Base64 characters.
const BASE64 = Buffer.from(Uint8Array.from({ length: 900_000 }, (_, i) => (i * 7919 + (i >> 8)) % 256)).toString(
  'base64',
);
const BLOB = { certificate: BASE64, kind: 'pfx' };
const BLOB_EXPORTED = JSON.stringify(BLOB, null, 2);
const NUMBERS = '{"id":12345678901234567891,"list":[9007199254740993,1]}';

let driver;
let page;

// The X clipboard read with room for a large text.
function largeXClipboard() {
  try {
    return execFileSync('xclip', ['-selection', 'clipboard', '-o'], {
      encoding: 'utf8',
      timeout: 10000,
      maxBuffer: 16 << 20,
    });
  } catch {
    return null;
  }
}

const call = (command, args) => invokeOk(driver, command, args);

async function openConfig(project) {
  await page.follow('Configs', '/configs');
  await page.click(project);
  await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
  await page.waitForLocation(`/configs?project=${project}&env=dev`);
  // A large document takes the debug build a while to decrypt and send.
  await driver.wait(
    until.elementLocated(By.css('[placeholder="Filter properties..."]')),
    90_000,
    'no configuration shown',
  );
}

// The tree row of `key`: the focusable row holding that key label.
const row = (key) =>
  page.waitFor(By.xpath(`//div[@tabindex][./span[normalize-space()=${JSON.stringify(key)}]]`), `no tree row ${key}`);

const rowAction = async (key, title) => page.rowAction(await row(key), title);

// "get_config"'s reply text as the back end wrote it, read inside the window.
const storedData = (project) =>
  driver.executeAsyncScript(
    `const [project, done] = arguments;
    window.__TAVRENOK__.invoke('get_config', { project, environment: 'dev' })
      .then((reply) => done(reply[Symbol.for('tavrenok.replyText')]), (error) => done('failed: ' + error));`,
    project,
  );

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  await call('init_vault', { vaultPath: vault, username: ADMIN[0], passphrase: ADMIN[1] });
  await call('store_config', { project: 'blob', environment: 'dev', jsonContent: JSON.stringify(BLOB) });
  await call('store_config', { project: 'numbers', environment: 'dev', jsonContent: NUMBERS });
  await call('lock_vault', {});
  await page.unlock(vault, ...ADMIN);
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

describe('a 1.2 MB Base64 value', () => {
  test("the exact-text reader takes a 1 MB string in the window's engine", async (t) => {
    // The page's own reader, run in the window as one script; its time is reported, not judged.
    const source = readFileSync(new URL('../../interface/src/lib/exactJson.js', import.meta.url), 'utf8').replace(
      /^export /gm,
      '',
    );
    const measured = await driver.executeScript(`${source}
      const text = JSON.stringify({ v: 'QUJD'.repeat(262144) });
      const started = performance.now();
      const indented = indentJson(text);
      const took = performance.now() - started;
      return { took, same: indented === JSON.stringify(JSON.parse(text), null, 2), length: text.length };`);
    t.diagnostic(`indentJson of a ${measured.length}-character document: ${measured.took.toFixed(1)} ms`);
    assert.equal(measured.same, true);
  });

  test('Advanced Edit, Copy all and Export hold it whole', async (t) => {
    await openConfig('blob');
    const opened = Date.now();
    await page.click('Advanced');
    const area = await page.waitFor(By.css('textarea'));
    t.diagnostic(`Advanced Edit opened in ${Date.now() - opened} ms (WebDriver round trips included)`);
    assert.equal(await area.getAttribute('value'), BLOB_EXPORTED);
    await page.click('Cancel');

    await page.clickTitled('Copy all as JSON');
    await page.waitUntil(
      async () => largeXClipboard() === BLOB_EXPORTED,
      'Copy all did not put the whole text on the clipboard',
    );

    const target = join(files, 'blob.json');
    desk.answerNext({ dialog: 'save', reply: target });
    await page.click('Export');
    await page.waitFor(By.xpath(`//*[normalize-space()=${JSON.stringify(`Exported to ${target}`)}]`));
    assert.equal(readFileSync(target, 'utf8'), BLOB_EXPORTED);
    assert.equal(await page.has(By.css('[role=alert]')), false);
  });
});

describe('an integer beyond 2^53 in a row', () => {
  test('Copy value and Edit hold 12345678901234567891, and an unchanged save keeps it', async () => {
    await openConfig('numbers');
    await rowAction('id', 'Copy value');
    await page.waitUntil(
      async () => xClipboard() === '12345678901234567891',
      'Copy value did not copy the number as sent',
    );
    await rowAction('0', 'Copy value');
    await page.waitUntil(
      async () => xClipboard() === '9007199254740993',
      'Copy value did not copy the element as sent',
    );

    await rowAction('id', 'Edit value');
    const field = await page.waitFor(By.css('[aria-label="New value"]'));
    assert.equal(await field.getAttribute('value'), '12345678901234567891');
    await page.click('Save');
    await page.waitUntil(async () => !(await page.has(By.css('[aria-label="New value"]'))), 'the editor stayed open');
    await page.waitUntil(
      async () => (await storedData('numbers'))?.includes('"id":12345678901234567891'),
      'the number changed',
    );
    assert.match(await storedData('numbers'), /"data":\{"id":12345678901234567891,"list":\[9007199254740993,1\]\}/);
  });
});

describe('Import', () => {
  const textArea = () => page.waitFor(By.css('[aria-label="JSON text"]'));
  const store = button('Store Config');

  test('a Latin-1 file gets its own error line', async () => {
    await page.follow('Import', '/import');
    const latin1 = join(files, 'latin1.json');
    writeFileSync(latin1, Buffer.from([0x7b, 0x22, 0x63, 0x61, 0x66, 0xe9, 0x22, 0x3a, 0x31, 0x7d]));
    desk.answerNext({ dialog: 'open', reply: latin1 });
    await page.click('Click to select a JSON file');
    assert.equal(await page.alert(), 'File is not UTF-8 text: latin1.json');
    assert.equal(await (await textArea()).getAttribute('value'), '');
  });

  test('storing over a stored configuration asks first, and No leaves it as it was', async () => {
    const before = await storedData('numbers');
    await page.fill('e.g. PaymentAPI', 'numbers');
    await page.fill('e.g. Production, Development, UAT, Staging', 'dev');
    await (await textArea()).sendKeys('{"replaced": true}');
    const earlier = desk.dialogs().length;
    desk.answerNext({ dialog: 'message', reply: 'No' });
    await page.click('Store Config', store);
    await page.waitUntil(async () => desk.dialogs().length > earlier, 'the question was not asked');
    assert.equal(
      desk.dialogs().at(-1).arguments.message,
      'Replace the "dev" config of "numbers"? It holds 2 properties, which the imported file will replace.',
    );
    assert.equal(await storedData('numbers'), before);
    assert.equal(await (await textArea()).getAttribute('value'), '{"replaced": true}');
  });

  test('at 900 × 600 the error line and the Store button are inside the window', async () => {
    await page.atSize(900, 600, async () => {
      await page.fill('e.g. PaymentAPI', '');
      await page.click('Store Config', store);
      assert.equal(await page.alert(), 'Project name is required');
      const inView = await driver.executeScript(`
        const inside = (element) => {
          const box = element.getBoundingClientRect();
          return box.top >= 0 && box.bottom <= window.innerHeight ? true : [box.top, box.bottom];
        };
        const storeButton = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Store Config'));
        return { error: inside(document.querySelector('[role=alert]')), button: inside(storeButton), height: window.innerHeight };`);
      assert.deepEqual(
        { error: inView.error, button: inView.button },
        { error: true, button: true },
        `window ${inView.height} high`,
      );
    });
  });
});
