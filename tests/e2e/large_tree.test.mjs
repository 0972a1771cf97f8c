// The Configs page in the real window with a configuration of 100,000 leaves (1,000
// sections of 100 members, all open by the depth rule): it opens drawing only the rows in
// view, the filter marks, the arrow keys walk past the drawn rows and reach both ends, the
// end can be scrolled to and edited there; and at 900 × 600 the tree is the one scroll
// area, its last row reachable inside the window. Every wait is bounded, and generous for
// a loaded machine.

import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, prepareVault } from './support/page.mjs';

const SECTIONS = 1000;
const MEMBERS = 100;
const LONG = 180000;
const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'large');
const ADMIN = { username: 'alice', passphrase: 'correct horse' };
let driver;
let page;

const pad = (n, width) => String(n).padStart(width, '0');
const sectionName = (i) => `section-${pad(i, 3)}`;
const memberName = (j) => `key-${pad(j, 2)}`;

function largeDocument() {
  const document = {};
  for (let i = 0; i < SECTIONS; i += 1) {
    const section = {};
    for (let j = 0; j < MEMBERS; j += 1) section[memberName(j)] = j % 4 ? `value ${i}.${j}` : i * MEMBERS + j;
    document[sectionName(i)] = section;
  }
  return document;
}

// Sixteen projects more, so that their buttons wrap over several lines above the tree.
const projects = Array.from({ length: 16 }, (_, i) => `project-${pad(i, 2)}`);

before(async () => {
  driver = await desk.open();
  await driver.manage().setTimeouts({ script: LONG });
  page = new Screen(driver);
  await page.load('/');
  await prepareVault(driver, vault, ADMIN, {
    configs: [
      { project: 'big', environment: 'dev', json: largeDocument() },
      { project: 'small', environment: 'dev', json: { a: 1 } },
      ...projects.map((project) => ({ project, environment: 'dev', json: { only: project } })),
    ],
  });
  // Unlocking reads every configuration's size: on a loaded machine that can take longer
  // than a page step is given, so the last step is waited for here, as long as it takes.
  try {
    await page.unlock(vault, ADMIN.username, ADMIN.passphrase);
  } catch (failure) {
    if (failure.name !== 'TimeoutError') throw failure;
    await waitLong(async () => (await page.location()) === '/dashboard', 'the vault did not unlock');
  }
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

const waitLong = (condition, what) => driver.wait(condition, LONG, what);

// What "get_config" holds at the end of the document, read in the page: the whole reply
// is too large to be handed over to the test each time it looks.
async function storedEnd() {
  const reply = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
    window.__TAVRENOK__.invoke('get_config', { project: 'big', environment: 'dev' }).then((config) => {
      const last = config.data[arguments[0]];
      done({ ok: true, sections: Object.keys(config.data).length, last: last[arguments[1]], before: last[arguments[2]] });
    }, (error) => done({ ok: false, error: String(error) }));`,
    sectionName(SECTIONS - 1),
    memberName(MEMBERS - 1),
    memberName(MEMBERS - 2),
  );
  assert.equal(reply.ok, true, reply.error);
  return reply;
}

async function openBig() {
  await page.click('Configs');
  await page.click('big');
  await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Dev")]'))).click();
  await waitLong(
    () => driver.executeScript('return document.querySelector("[data-row] [aria-expanded]") !== null'),
    'the large tree did not draw',
  );
}

// The tree's scroll box and what it draws: the row indices drawn, the number of rows the
// list holds (its height over the row height), and the key of each drawn row.
const treeState = () =>
  driver.executeScript(`const rows = [...document.querySelectorAll('[data-row]')];
    const box = rows[0].closest('.overflow-auto');
    return { drawn: rows.map((r) => Number(r.dataset.row)), listed: Math.round(box.firstElementChild.offsetHeight / rows[0].offsetHeight),
      keys: rows.map((r) => r.querySelector('[class*="text-tree-key"]')?.textContent ?? ''),
      boxTop: box.getBoundingClientRect().top, boxBottom: box.getBoundingClientRect().bottom };`);

// Scrolls the tree's box to `where` ('end' or a fraction of its height) and waits until the
// rows drawn are the ones the new position shows.
async function scrollTree(where) {
  await driver.executeScript(
    `const box = document.querySelector('[data-row]').closest('.overflow-auto');
    box.scrollTop = arguments[0] === 'end' ? box.scrollHeight : Math.round(box.scrollHeight * arguments[0]);`,
    where,
  );
  await waitLong(
    () =>
      driver.executeScript(`const box = document.querySelector('[data-row]').closest('.overflow-auto');
      const rows = [...document.querySelectorAll('[data-row]')].map((row) => row.getBoundingClientRect());
      // The part of the list inside the box's visible area must be covered by drawn rows.
      const area = box.getBoundingClientRect();
      const list = box.firstElementChild.getBoundingClientRect();
      const top = Math.max(area.top + box.clientTop, list.top);
      const bottom = Math.min(area.top + box.clientTop + box.clientHeight, list.bottom);
      return rows[0].top <= top + 1 && rows.at(-1).bottom >= bottom - 1;`),
    'the rows of the new scroll position were not drawn',
  );
}

const keyRow = (key) =>
  By.xpath(
    `//div[contains(@class,'group')][./*[contains(@class,'text-tree-key') and normalize-space()=${JSON.stringify(key)}]]`,
  );

describe('a configuration of 100,000 leaves', () => {
  before(openBig);

  test('opens drawing only the rows in view, out of a list of every open row', async () => {
    const { drawn, listed, keys } = await treeState();
    assert.equal(listed, 1 + SECTIONS * (MEMBERS + 1));
    assert.ok(drawn.length < 80, `drew ${drawn.length} rows`);
    assert.deepEqual(keys.slice(0, 4), ['', sectionName(0), memberName(0), memberName(1)]);
    await page.screenshot('40-large-tree-top');
    await scrollTree(0.5);
    await page.screenshot('41-large-tree-middle');
  });

  test('the filter marks the drawn rows that hold it, and the end of the tree is marked when scrolled to', async () => {
    await page.fill('Filter properties...', `${sectionName(SECTIONS - 1)}:${memberName(MEMBERS - 1)}`);
    await scrollTree('end');
    await waitLong(
      async () =>
        JSON.stringify(
          await driver.executeScript(
            'return [...document.querySelectorAll(".bg-accent\\\\/20")].map((e) => e.textContent)',
          ),
        ) === JSON.stringify([memberName(MEMBERS - 1)]),
      'the last member is not the one marked row',
    );
    const { drawn, keys } = await treeState();
    assert.equal(drawn.at(-1), SECTIONS * (MEMBERS + 1));
    assert.equal(keys.at(-1), memberName(MEMBERS - 1));
    assert.ok(drawn.length < 80, `drew ${drawn.length} rows`);
    await page.screenshot('42-large-tree-end');
  });

  test('an edit of the last member is stored', async () => {
    const rows = await driver.findElements(keyRow(memberName(MEMBERS - 1)));
    const last = rows.at(-1);
    await page.rowAction(last, 'Edit value');
    const field = await page.waitFor(By.css('input[aria-label="New value"]'));
    await driver.executeScript(
      'arguments[0].value = ""; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
      field,
    );
    await field.sendKeys('"edited at the end"', Key.ENTER);
    await waitLong(async () => (await storedEnd()).last === 'edited at the end', 'the edit was not stored');
    assert.deepEqual(await storedEnd(), {
      ok: true,
      sections: SECTIONS,
      last: 'edited at the end',
      before: `value ${SECTIONS - 1}.${MEMBERS - 2}`,
    });
    // The tree shows the stored value at the end, where it was.
    await waitLong(
      () =>
        driver.executeScript(
          'return [...document.querySelectorAll("[data-row] span")].some((s) => s.textContent === \'"edited at the end"\')',
        ),
      'the tree does not show the new value',
    );
    await page.fill('Filter properties...', '');
  });

  test('the arrow keys walk the rows past the drawn ones, and End and Home reach the ends, scrolled into view', async () => {
    await driver.executeScript(`const box = document.querySelector('[data-row]').closest('.overflow-auto');
      box.scrollTop = 0;`);
    await waitLong(
      () => driver.executeScript('return document.querySelector(\'[data-row="0"] [aria-expanded]\') !== null'),
      'the top row was not drawn again',
    );
    await driver.executeScript('document.querySelector(\'[data-row="0"] [role=treeitem]\').focus()');
    // Where the focus is: the row's index, its key, and whether it is inside the box.
    const focusedRow = (index) =>
      waitLong(async () => {
        const where = await driver.executeScript(`const active = document.activeElement;
        const row = active.closest('[data-row]');
        const box = row?.closest('.overflow-auto').getBoundingClientRect();
        const rect = active.getBoundingClientRect();
        return row && { index: Number(row.dataset.row), role: active.getAttribute('role'),
          key: active.querySelector('[class*="text-tree-key"]')?.textContent ?? '',
          inside: rect.top >= box.top - 1 && rect.bottom <= box.bottom + 1 };`);
        return where?.index === index && where.inside ? where : null;
      }, `the focus did not reach row ${index} inside the box`);
    const press = (keys) => driver.actions().sendKeys(keys).perform();

    // Row 0 the root, row 1 section-000, then its members: row 60 is its key-58.
    await press(Key.ARROW_DOWN.repeat(60));
    assert.deepEqual(await focusedRow(60), { index: 60, role: 'treeitem', key: memberName(58), inside: true });
    assert.ok((await treeState()).drawn[0] > 0, 'the rows at the top are no longer drawn');

    const last = SECTIONS * (MEMBERS + 1);
    await press(Key.END);
    assert.deepEqual(await focusedRow(last), {
      index: last,
      role: 'treeitem',
      key: memberName(MEMBERS - 1),
      inside: true,
    });
    // Left goes to the last section's row, out of the window drawn before.
    await press(Key.ARROW_LEFT);
    assert.deepEqual(await focusedRow(last - MEMBERS), {
      index: last - MEMBERS,
      role: 'treeitem',
      key: sectionName(SECTIONS - 1),
      inside: true,
    });
    await press(Key.HOME);
    assert.deepEqual(await focusedRow(0), { index: 0, role: 'treeitem', key: '', inside: true });
  });
});

describe('at 900 × 600', () => {
  test('the tree fills the rest of the window and its last row can be scrolled into view inside it', async () => {
    await page.atSize(900, 600, async () => {
      await openBig();
      const frame = await driver.executeScript(`const page = document.querySelector('aside').nextElementSibling;
        const scroller = [...page.querySelectorAll('*')].find((e) => e.scrollHeight > e.clientHeight + 1 && getComputedStyle(e).overflowY !== 'visible');
        return { pageScrolls: page.scrollHeight > page.clientHeight + 1, innerHeight: window.innerHeight,
          scrollerIsTree: scroller?.contains(document.querySelector('[data-row]')) ?? false };`);
      assert.deepEqual(frame, { pageScrolls: false, innerHeight: frame.innerHeight, scrollerIsTree: true });
      await scrollTree('end');
      const last = await driver.executeScript(`const rows = [...document.querySelectorAll('[data-row]')];
        const row = rows.at(-1).getBoundingClientRect();
        const box = rows[0].closest('.overflow-auto').getBoundingClientRect();
        return { index: Number(rows.at(-1).dataset.row), inBox: row.top >= box.top - 1 && row.bottom <= box.bottom + 1,
          inWindow: row.top >= 0 && row.bottom <= window.innerHeight, boxFills: window.innerHeight - box.bottom };`);
      assert.equal(last.index, SECTIONS * (MEMBERS + 1));
      assert.ok(last.inBox && last.inWindow, JSON.stringify(last));
      // The box reaches down to the page's bottom padding.
      assert.ok(
        last.boxFills >= 0 && last.boxFills <= 32,
        `the box ends ${last.boxFills} px above the window's bottom`,
      );
      await page.screenshot('43-large-tree-900x600');
    });
  });
});
