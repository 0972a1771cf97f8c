// The configuration tree and the Search page in the real window, timed in the page:
// - the first draw of 100, 10,000 and 100,000 leaves, from the click on the environment
//   badge to the first painted rows (the 100,000 figure bound to 4× the 100 one);
// - one filter keystroke on 100,000 leaves to the next painted frame (bound: 1× the
//   100-leaf first draw);
// - frames while scrolling the fully opened 100,000-leaf tree against idle frames of the
//   same run (bound: median 2× idle), and against a bare box of the same size and as many
//   plain rows scrolled the same way, to tell the tree's cost from the engine's;
// - the results of a 20,000-hit search, from the press of Enter to the first painted rows;
//   End pressed in them to the painted last hit (bound 500 ms); a new search replacing the
//   list, both ways between 20,000 and 2,000 hits, to the painted new list (medians of five
//   rounds; bound 300 ms);
// - for each, the longest time the page's script was blocked, seen as the longest gap of a
//   10 ms heartbeat (bound for scrolling, filtering and the search: 200 ms).
// Prints every figure and ratio; a bound not met is printed, not thrown: this is no test.

import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { PluginsDesk } from '../plugins_desk.mjs';
import { Screen, prepareVault } from '../support/page.mjs';

const DRAW_ROUNDS = 5;
const REPLACE_ROUNDS = 5;
const KEYSTROKE_ROUNDS = 9;
const FRAMES = 120;
const HEARTBEAT_MS = 10;
const BLOCK_BOUND_MS = 200;
const desk = new PluginsDesk();
after(() => desk.remove());

const pad = (n, width) => String(n).padStart(width, '0');

// `sections` objects of `members` leaves under keys named `prefix`-nn.
function document(sections, members, prefix = 'key') {
  const result = {};
  for (let i = 0; i < sections; i += 1) {
    const section = {};
    for (let j = 0; j < members; j += 1) section[`${prefix}-${pad(j, 2)}`] = j % 3 ? `value ${i}.${j}` : j;
    result[`section-${pad(i, 3)}`] = section;
  }
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;
const bound = (ratio, limit) => `${ratio.toFixed(2)} (bound ${limit}: ${ratio <= limit ? 'met' : 'NOT met'})`;

// Page-side helpers: `painted()` resolves after the next frame's style, layout and paint
// have been done (a task queued from the frame's callback runs after it); `until(check)`
// looks once a frame; `heartbeat()` starts a 10 ms timer and returns the longest gap seen.
const PAGE_HELPERS = `
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    void document.body.offsetHeight;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  const until = (check, limit = 120000) => new Promise((resolve, reject) => {
    const start = performance.now();
    const look = () => {
      if (check()) resolve();
      else if (performance.now() - start > limit) reject(new Error('timed out'));
      else requestAnimationFrame(look);
    };
    look();
  });
  const heartbeat = () => {
    let last = performance.now();
    let longest = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, ${HEARTBEAT_MS});
    return () => {
      clearInterval(timer);
      return Math.max(longest, performance.now() - last) - ${HEARTBEAT_MS};
    };
  };
  const buttonStarting = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(text));
`;

// Runs the async function body `script` in the page with the helpers; it returns a value.
async function inPage(driver, script, ...args) {
  const outcome = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = [...arguments].slice(0, -1);
     ${PAGE_HELPERS}
     (async () => { ${script} })().then((value) => done({ value }), (failure) => done({ failure: String(failure) }));`,
    ...args,
  );
  assert.equal(outcome.failure, undefined, outcome.failure);
  return outcome.value;
}

// Selects `project` with no environment, then times the click on its "Dev" badge to the
// first painted rows of the tree. Returns { ms, blocked }.
async function firstDraw(driver, project) {
  await inPage(
    driver,
    `
    const [project] = args;
    [...document.querySelectorAll('button')].find((b) => b.title === project).click();
    await until(() => !document.querySelector('[data-row]') && buttonStarting('Dev'));
    await painted();`,
    project,
  );
  return inPage(
    driver,
    `
    const stop = heartbeat();
    const start = performance.now();
    buttonStarting('Dev').click();
    await until(() => document.querySelector('[data-row]'));
    const end = await painted();
    return { ms: end - start, blocked: stop() };`,
  );
}

async function firstDraws(driver, project) {
  const runs = [];
  for (let round = 0; round < DRAW_ROUNDS; round += 1) runs.push(await firstDraw(driver, project));
  return { ms: median(runs.map((run) => run.ms)), blocked: Math.max(...runs.map((run) => run.blocked)) };
}

test('the configuration tree and the Search page at 100 to 100,000 leaves', { timeout: 1800000 }, async () => {
  const driver = await desk.open();
  try {
    await driver.manage().setTimeouts({ script: 600000 });
    const page = new Screen(driver);
    const vault = join(mkdtempSync(join(desk.root, 'vault-')), 'bench');
    await page.load('/');
    await prepareVault(
      driver,
      vault,
      { username: 'bench', passphrase: 'bench passphrase' },
      {
        configs: [
          { project: 'leaves-100', environment: 'dev', json: document(10, 10) },
          { project: 'leaves-10000', environment: 'dev', json: document(100, 100) },
          { project: 'leaves-100000', environment: 'dev', json: document(1000, 100) },
          { project: 'hits-20000', environment: 'dev', json: document(200, 100, 'hit') },
        ],
      },
    );
    await page.unlock(vault, 'bench', 'bench passphrase');
    await page.click('Configs');
    await page.waitFor(By.css('button[title="leaves-100"]'));

    const small = await firstDraws(driver, 'leaves-100');
    const medium = await firstDraws(driver, 'leaves-10000');
    const large = await firstDraws(driver, 'leaves-100000');
    console.log(
      `first draw, badge click to first painted rows (medians of ${DRAW_ROUNDS}): ` +
        `100 leaves ${ms(small.ms)}, 10,000 leaves ${ms(medium.ms)}, 100,000 leaves ${ms(large.ms)}`,
    );
    console.log(`first draw of 100,000 leaves / 100 leaves: ${bound(large.ms / small.ms, 4)}`);
    console.log(`first draw of 10,000 leaves / 100 leaves: ${(medium.ms / small.ms).toFixed(2)}`);

    // The 100,000-leaf tree stays shown. Its first filter keystroke lowers the key paths;
    // the ones after alternate between two texts.
    const firstKeystroke = await inPage(
      driver,
      `
      const field = document.querySelector('[placeholder="Filter properties..."]');
      const stop = heartbeat();
      const start = performance.now();
      field.value = 's';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      const end = await painted();
      return { ms: end - start, blocked: stop() };`,
    );
    console.log(
      `first filter keystroke on 100,000 leaves to the next painted frame: ${ms(firstKeystroke.ms)}; ` +
        `/ 100-leaf first draw: ${bound(firstKeystroke.ms / small.ms, 1)}`,
    );
    const keystrokes = [firstKeystroke];
    for (let round = 0; round < KEYSTROKE_ROUNDS; round += 1) {
      keystrokes.push(
        await inPage(
          driver,
          `
        const [text] = args;
        const field = document.querySelector('[placeholder="Filter properties..."]');
        const type = (value) => { field.value = value; field.dispatchEvent(new Event('input', { bubbles: true })); };
        type(text.slice(0, -1));
        await painted();
        const stop = heartbeat();
        const start = performance.now();
        type(text);
        const end = await painted();
        return { ms: end - start, blocked: stop() };`,
          round % 2 ? 'key-42' : 'section-5',
        ),
      );
    }
    const keystroke = median(keystrokes.slice(1).map((run) => run.ms));
    console.log(
      `later filter keystrokes on 100,000 leaves to the next painted frame: ${ms(keystroke)} (median of ${KEYSTROKE_ROUNDS}); ` +
        `/ 100-leaf first draw: ${bound(keystroke / small.ms, 1)}`,
    );
    await inPage(
      driver,
      `
      const field = document.querySelector('[placeholder="Filter properties..."]');
      field.value = '';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();`,
    );

    // Frames: idle first, then with the box scrolled on by 240 pixels at each frame.
    const frames = await inPage(
      driver,
      `
      const [count] = args;
      const box = document.querySelector('[data-row]').closest('.overflow-auto');
      const rows = Math.round(box.firstElementChild.offsetHeight / document.querySelector('[data-row]').offsetHeight);
      const gaps = (step) => new Promise((resolve) => {
        const times = [];
        const frame = (now) => {
          times.push(now);
          if (times.length > count) {
            resolve(times.slice(1).map((time, i) => time - times[i]));
            return;
          }
          step();
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      });
      const idle = await gaps(() => {});
      const stop = heartbeat();
      const scrolled = await gaps(() => { box.scrollTop += 240; });
      const blocked = stop();

      // The same box drawn bare over the tree: as many rows of the same height, the ones in
      // view written anew as plain text at each scroll, the least a list drawn by window does.
      const rowHeight = document.querySelector('[data-row]').offsetHeight;
      const place = box.getBoundingClientRect();
      const bare = document.createElement('div');
      bare.style.cssText = 'position:fixed;overflow:auto;z-index:100;background:inherit;left:' + place.left + 'px;top:' +
        place.top + 'px;width:' + place.width + 'px;height:' + place.height + 'px';
      bare.className = 'bg-vault-950 font-mono text-sm';
      const content = document.createElement('div');
      content.style.cssText = 'position:relative;height:' + rows * rowHeight + 'px';
      const shown = Math.ceil(place.height / rowHeight) + 1;
      const drawBare = () => {
        const first = Math.floor(bare.scrollTop / rowHeight);
        content.replaceChildren(...Array.from({ length: shown }, (_, i) => {
          const row = document.createElement('div');
          row.textContent = 'key-' + (first + i) + ': "value ' + (first + i) + '"';
          row.style.cssText = 'position:absolute;left:0;right:0;height:' + rowHeight + 'px;top:' + (first + i) * rowHeight + 'px';
          return row;
        }));
      };
      bare.append(content);
      document.body.append(bare);
      drawBare();
      bare.addEventListener('scroll', drawBare);
      await gaps(() => {});
      const bareScrolled = await gaps(() => { bare.scrollTop += 240; });
      bare.remove();
      return { rows, idle, scrolled, blocked, bareScrolled };`,
      FRAMES,
    );
    const idleFrame = median(frames.idle);
    const scrollFrame = median(frames.scrolled);
    const bareFrame = median(frames.bareScrolled);
    console.log(
      `scrolling ${frames.rows} open rows: median frame ${ms(scrollFrame)}, idle frame ${ms(idleFrame)}, ` +
        `longest scrolling frame ${ms(Math.max(...frames.scrolled))}; ratio ${bound(scrollFrame / idleFrame, 2)}`,
    );
    console.log(
      `scrolling a bare box of as many plain rows the same way: median frame ${ms(bareFrame)}, ` +
        `${(bareFrame / idleFrame).toFixed(2)}× idle; the tree's median frame / the bare box's: ${(scrollFrame / bareFrame).toFixed(2)}`,
    );

    // The Search page: Enter in the field to the first painted rows of 20,000 hits.
    await page.click('Search');
    const RESULTS = '[aria-label="Search results"]';
    const search = await inPage(
      driver,
      `
      const [results] = args;
      await until(() => document.querySelector('input[placeholder^="Search property names"]'));
      const field = document.querySelector('input[placeholder^="Search property names"]');
      field.value = 'hit';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();
      const stop = heartbeat();
      const start = performance.now();
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      let sawNoResults = false;
      await until(() => {
        if (document.body.textContent.includes('No properties matching')) sawNoResults = true;
        return document.querySelector(results + ' [data-row]');
      });
      const end = await painted();
      const box = document.querySelector(results);
      const rowHeight = box.querySelector('[data-row]').offsetHeight;
      return { ms: end - start, blocked: stop(), sawNoResults, drawn: box.querySelectorAll('[data-row]').length,
        listed: Math.round(box.firstElementChild.offsetHeight / rowHeight) };`,
      RESULTS,
    );
    console.log(
      `search of 20,000 hits, Enter to the first painted rows: ${ms(search.ms)} ` +
        `(${search.drawn} rows drawn of a list of ${search.listed} at the first frame; ` +
        `"No properties matching" shown meanwhile: ${search.sawNoResults})`,
    );

    // End in the results' box, pressed as a key, to the painted frame that shows the last hit.
    await inPage(
      driver,
      `
      const [results] = args;
      const box = document.querySelector(results);
      box.focus();
      window.__benchEnd = { stop: heartbeat() };
      box.addEventListener('keydown', () => { window.__benchEnd.start = performance.now(); }, { once: true, capture: true });`,
      RESULTS,
    );
    await driver.actions().sendKeys(Key.END).perform();
    const toEnd = await inPage(
      driver,
      `
      const [results] = args;
      const box = document.querySelector(results);
      const lastIndex = Math.round(box.firstElementChild.offsetHeight / box.querySelector('[data-row]').offsetHeight) - 1;
      await until(() => {
        const last = box.querySelector('[data-row="' + lastIndex + '"]');
        if (!last) return false;
        const row = last.getBoundingClientRect();
        const area = box.getBoundingClientRect();
        return row.bottom <= area.bottom + 1 && row.top >= area.top - 1;
      });
      const end = await painted();
      const { start, stop } = window.__benchEnd;
      return { ms: end - start, blocked: stop(), last: box.querySelector('[data-row="' + lastIndex + '"]').innerText.replace(/\\s+/g, ' ') };`,
      RESULTS,
    );
    console.log(
      `End in the 20,000-hit results to the painted last hit (${toEnd.last}): ${ms(toEnd.ms)} ` +
        `(bound 500 ms: ${toEnd.ms <= 500 ? 'met' : 'NOT met'})`,
    );

    // A new search replacing the list: Enter to the painted frame of the new list, both ways;
    // and the back end's own time for the same searches, asked from the page.
    const replace = (text, expected) =>
      inPage(
        driver,
        `
      const [results, text, expected] = args;
      const field = document.querySelector('input[placeholder^="Search property names"]');
      const box = document.querySelector(results);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();
      const stop = heartbeat();
      const start = performance.now();
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      const rowHeight = box.querySelector('[data-row]').offsetHeight;
      await until(() => Math.round(box.firstElementChild.offsetHeight / rowHeight) === expected && box.scrollTop === 0 &&
        box.querySelector('[data-row="1"]')?.innerText.toLowerCase().includes(text));
      const end = await painted();
      const blocked = stop();
      const asked = performance.now();
      const reply = await window.__TAVRENOK__.invoke('search_configs', { query: text });
      return { ms: end - start, blocked, backEnd: performance.now() - asked, hits: reply.length };`,
        RESULTS,
        text,
        expected,
      );
    // One heading and its hits: 200 sections × hit-50..hit-59, then all 20,000 again; five rounds,
    // so that one slow reply does not make the figure.
    const narrowerRuns = [];
    const widerRuns = [];
    for (let round = 0; round < REPLACE_ROUNDS; round += 1) {
      narrowerRuns.push(await replace('hit-5', 1 + 2000));
      widerRuns.push(await replace('hit', 1 + 20000));
    }
    const medianOf = (runs) => ({
      ms: median(runs.map((run) => run.ms)),
      backEnd: median(runs.map((run) => run.backEnd)),
      blocked: Math.max(...runs.map((run) => run.blocked)),
      hits: runs[0].hits,
    });
    const narrower = medianOf(narrowerRuns);
    const wider = medianOf(widerRuns);
    for (const [what, run] of [
      ['20,000 hits by 2,000', narrower],
      ['2,000 hits by 20,000', wider],
    ]) {
      console.log(
        `a new search replacing ${what}, Enter to the painted new list (median of ${REPLACE_ROUNDS}): ${ms(run.ms)} ` +
          `(bound 300 ms: ${run.ms <= 300 ? 'met' : 'NOT met'}); the back end's search_configs alone: ` +
          `${ms(run.backEnd)} (median) for ${run.hits} hits`,
      );
    }

    const blocks = [
      ['first draws of 100 leaves', small.blocked],
      ['first draws of 10,000 leaves', medium.blocked],
      ['first draws of 100,000 leaves', large.blocked],
      ['filter keystrokes', Math.max(...keystrokes.map((run) => run.blocked))],
      ['scrolling', frames.blocked],
      ['the 20,000-hit search', search.blocked],
      ['End in the 20,000 hits', toEnd.blocked],
      ['the search replacing 20,000 hits by 2,000', narrower.blocked],
      ['the search replacing 2,000 hits by 20,000', wider.blocked],
    ];
    for (const [what, blocked] of blocks) {
      const bounded = !what.startsWith('first draws');
      console.log(
        `longest block of the page during ${what}: ${ms(blocked)}` +
          (bounded ? ` (bound ${BLOCK_BOUND_MS} ms: ${blocked <= BLOCK_BOUND_MS ? 'met' : 'NOT met'})` : ''),
      );
    }
  } finally {
    await driver.quit();
  }
});
