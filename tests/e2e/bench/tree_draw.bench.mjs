// The configuration tree in the real window with 10,000 leaves (100 top-level objects of 100
// members each): the time to draw the whole tree against the time one more filter character
// takes to re-mark it. A keystroke redraws the key labels, not the rows, so it must stay a
// small part of a draw. Prints both medians and their ratio.

import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from '../plugins_desk.mjs';
import { Screen, prepareVault } from '../support/page.mjs';

const ROUNDS = 7;
const BOUND = 0.25;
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

// Runs `action` in the page and times it until the next frame has its style and layout.
const timed = (driver, action) =>
  driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const settle = () => new Promise((resolve) => requestAnimationFrame(() => { void document.body.offsetHeight; resolve(); }));
    (async () => {
      const act = ${action};
      await act(true);
      await settle();
      const start = performance.now();
      await act(false);
      await settle();
      return performance.now() - start;
    })().then(done, () => done(-1));`);

test('a whole draw of 10,000 leaves against one filter keystroke', async () => {
  const driver = await desk.open();
  try {
    const page = new Screen(driver);
    const vault = join(mkdtempSync(join(desk.root, 'vault-')), 'bench');
    await page.load('/');
    await prepareVault(driver, vault, { username: 'bench', passphrase: 'bench passphrase' }, {
      configs: [{ project: 'big', environment: 'dev', json: bigDocument() }],
    });
    await page.unlock(vault, 'bench', 'bench passphrase');
    await page.click('Configs');
    await page.click('big');
    await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
    await page.waitFor(By.css('[placeholder="Filter properties..."]'));
    const leaves = await driver.executeScript('return document.querySelectorAll("div.group:not([role])").length');
    assert.equal(leaves, 10000);

    // The root row folds the whole tree away and draws it again from the document.
    const draws = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      draws.push(await timed(driver, `(prepare) => { document.querySelector('[aria-expanded]').click(); }`));
    }
    // The filter alternates between two texts, each keystroke re-marking every key label.
    const keystrokes = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      keystrokes.push(await timed(driver, `(prepare) => {
        const field = document.querySelector('[placeholder="Filter properties..."]');
        field.value = prepare ? 'key-4' : 'key-42';
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }`));
    }
    assert.ok([...draws, ...keystrokes].every((ms) => ms >= 0), 'a timed step failed in the page');
    assert.equal(await driver.executeScript('return document.querySelectorAll(".bg-accent\\\\/20").length'), 100);
    const draw = median(draws);
    const keystroke = median(keystrokes);
    const ratio = keystroke / draw;
    console.log(`tree of 10,000 leaves: draw ${draw.toFixed(1)} ms, filter keystroke ${keystroke.toFixed(1)} ms, ` +
      `ratio ${ratio.toFixed(3)} (bound ${BOUND}: ${ratio <= BOUND ? 'met' : 'NOT met'}); medians of ${ROUNDS}`);
  } finally {
    await driver.quit();
  }
});
