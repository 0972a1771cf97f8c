// Advanced Edit in the real window on a configuration of 10,000 leaves (100 top-level objects
// of 100 members each): the time one typed character takes, from the key to the next painted
// frame. Typing must not hold the page for more than 200 ms at a time. Prints the median and
// the longest of the keystrokes for the caret at the start, the middle and the end, beside the
// same for a bare text area of the same text, to tell the page's cost from the engine's.

import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from '../plugins_desk.mjs';
import { Screen, prepareVault } from '../support/page.mjs';

const KEYSTROKES = 9;
const BOUND_MS = 200;
const desk = new PluginsDesk();
after(() => desk.remove());

function bigDocument() {
  const document = {};
  for (let i = 0; i < 100; i += 1) {
    const section = {};
    for (let j = 0; j < 100; j += 1) section[`key-${String(j).padStart(2, '0')}`] = j % 3 ? `value ${i}.${j}` : j;
    document[`section-${String(i).padStart(2, '0')}`] = section;
  }
  return document;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('one typed character in Advanced Edit on 10,000 leaves', async () => {
  const driver = await desk.open();
  try {
    const page = new Screen(driver);
    const vault = join(mkdtempSync(join(desk.root, 'vault-')), 'bench');
    await page.load('/');
    await prepareVault(
      driver,
      vault,
      { username: 'bench', passphrase: 'bench passphrase' },
      {
        configs: [{ project: 'big', environment: 'dev', json: bigDocument() }],
      },
    );
    await page.unlock(vault, 'bench', 'bench passphrase');
    await page.click('Configs');
    await page.click('big');
    await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
    await page.waitFor(By.css('[placeholder="Filter properties..."]'));
    await page.click('Advanced');
    await page.waitFor(By.css('textarea'));

    // Each character goes in through the editing machinery at the caret, as typing does (input
    // events included), timed until the next frame has its layout. The text area's own editing
    // grows with the text after the caret, so the caret is put at the start, middle and end.
    // `bare` types into a text area made outside the page's components, with the same class,
    // text and place: what the engine alone costs for the same keystroke.
    const typeAt = (where, bare) =>
      driver.executeAsyncScript(
        `const [where, count, bare, done] = arguments;
      let area = document.querySelector('textarea');
      if (bare) {
        const own = area;
        const place = own.getBoundingClientRect();
        area = document.createElement('textarea');
        area.className = own.className;
        area.spellcheck = false;
        area.style.cssText = 'position:fixed;z-index:100;left:' + place.left + 'px;top:' + place.top + 'px;width:' +
          place.width + 'px;height:' + place.height + 'px';
        area.value = own.value;
        document.body.append(area);
      }
      area.focus();
      const at = { start: 0, middle: area.value.length >> 1, end: area.value.length }[where];
      area.setSelectionRange(at, at);
      const settle = () => new Promise((resolve) => requestAnimationFrame(() => { void document.body.offsetHeight; resolve(); }));
      (async () => {
        const times = [];
        await settle();
        for (let i = 0; i < count; i += 1) {
          const start = performance.now();
          if (!document.execCommand('insertText', false, 'x')) throw new Error('no text inserted');
          await settle();
          times.push(performance.now() - start);
        }
        if (bare) area.remove();
        return times;
      })().then(done, (error) => done(String(error)));`,
        where,
        KEYSTROKES,
        bare,
      );
    const length = await driver.executeScript('return document.querySelector("textarea").value.split("\\n").length');
    for (const where of ['start', 'middle', 'end']) {
      const times = await typeAt(where, false);
      const bareTimes = await typeAt(where, true);
      assert.ok(Array.isArray(times), `typing failed in the page: ${times}`);
      assert.ok(Array.isArray(bareTimes), `typing failed in the bare text area: ${bareTimes}`);
      const longest = Math.max(...times);
      console.log(
        `Advanced Edit of 10,000 leaves (${length} lines), caret at the ${where}: keystroke median ` +
          `${median(times).toFixed(1)} ms, longest ${longest.toFixed(1)} ms ` +
          `(bound ${BOUND_MS} ms: ${longest <= BOUND_MS ? 'met' : 'NOT met'}); ${KEYSTROKES} keystrokes; ` +
          `a bare text area of the same text: median ${median(bareTimes).toFixed(1)} ms, ` +
          `longest ${Math.max(...bareTimes).toFixed(1)} ms`,
      );
    }
  } finally {
    await driver.quit();
  }
});
