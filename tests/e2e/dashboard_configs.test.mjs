// The dashboard and the Configs page in the real window, on a vault prepared through the
// command layer: totals and cards, renames, opening an environment, the tree's marks,
// edits and removals, Advanced Edit, Download and Export through scripted save answers,
// the clipboard as the X server holds it, and deleting whole configurations.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { By, Key } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, TIMEOUT, button, byText, prepareVault, xClipboard } from './support/page.mjs';
import { invokeOk } from './support/window.mjs';
import { visibleWindows, xdotool } from './support/x_windows.mjs';

const desk = new PluginsDesk();
const vault = join(mkdtempSync(join(desk.root, 'vaults-')), 'team');
const exports = join(desk.root, 'exports');
mkdirSync(exports);
const ADMIN = ['alice', 'correct horse'];
const DEVELOPER = ['dev-user', 'developer passphrase'];
let driver;
let page;
let exportText; // as "Copy all" put it on the clipboard

const documents = {
  api: {
    dev: { db: { host: 'localhost', port: '8080', pool: { max: 5 } }, debug: true, servers: ['a', 'b'] },
    prod: { db: { host: 'db.internal' } },
  },
  'Billing & Payments': {
    Production: { gateway: { key: 'live' } },
    uat: { gateway: { key: 'test', retries: 3 }, currency: 'EUR' },
    Dev: { gateway: { key: 'dev' } },
  },
  edge: { dev: { '': { a: 1 }, a: 2, x: { '': 3 }, long: 'v'.repeat(300) } },
  solo: { only: { k: 1 } },
};

const call = (command, args) => invokeOk(driver, command, args);

const stored = async (project, environment) => (await call('get_config', { project, environment })).data;

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
  await page.load('/');
  const configs = Object.entries(documents).flatMap(([project, environments]) =>
    Object.entries(environments).map(([environment, json]) => ({ project, environment, json })),
  );
  await prepareVault(
    driver,
    vault,
    { username: ADMIN[0], passphrase: ADMIN[1] },
    {
      users: [{ username: DEVELOPER[0], role: 'developer', passphrase: DEVELOPER[1] }],
      configs,
    },
  );
  await page.unlock(vault, ...ADMIN);
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

// --- page helpers ------------------------------------------------------------------------

const card = (name) => page.waitFor(By.xpath(`//article[.//h3[normalize-space()=${JSON.stringify(name)}]]`));

const texts = (css, root = null) =>
  driver.executeScript(
    'return [...(arguments[1] ?? document).querySelectorAll(arguments[0])].map((e) => e.textContent)',
    css,
    root,
  );

const stats = () =>
  driver.executeScript(`return ['Projects', 'Configs', 'Properties'].map((label) =>
    [...document.querySelectorAll('div.text-xs')].find((e) => e.textContent === label)?.previousElementSibling?.textContent)`);

const badgesOf = async (name) =>
  driver.executeScript(
    'return [...arguments[0].querySelectorAll("button:not([title])")].map((b) => [b.textContent, b.disabled])',
    await card(name),
  );

// Empties a field as the page sees it, then types into it.
async function retype(field, ...keys) {
  await driver.executeScript(
    'arguments[0].value = ""; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
    field,
  );
  await field.sendKeys(...keys);
}

const marks = () => texts('.bg-accent\\/20');

// The row of a key in the tree, for its action buttons.
const row = (key) =>
  page.waitFor(
    By.xpath(
      `//div[contains(@class,'group')][./*[contains(@class,'text-tree-key') and normalize-space()=${JSON.stringify(key)}]]`,
    ),
    `no tree row ${key}`,
  );

const rowAction = async (key, title) => page.rowAction(await row(key), title);

// Each text the page posted to the window's clipboard handler while a copy was made, with the
// window's answer once it came. The engine drops a handler object nothing in the page holds and
// hands out a fresh one, without the wrapper, so the wrapped one is held.
const watchCopies = () =>
  driver.executeScript(`
    const handler = globalThis.webkit.messageHandlers.tavrenokClipboard;
    globalThis.copyWatch = { posted: [] };
    if (globalThis.watchedClipboard === handler) return;
    globalThis.watchedClipboard = handler;
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (message) => {
      const seen = { text: message, answer: 'none yet' };
      globalThis.copyWatch.posted.push(seen);
      return post(message).then(
        (value) => { seen.answer = 'ok'; return value; },
        (error) => { seen.answer = String(error?.message ?? error); throw error; });
    };`);

// The row's Copy value, answered by the window; a failure tells a copy never posted from one the
// window refused.
async function copyRowValue(key, expected) {
  await watchCopies();
  await rowAction(key, 'Copy value');
  let watch;
  try {
    await page.waitUntil(async () => {
      watch = await driver.executeScript('return globalThis.copyWatch');
      return watch.posted.some((seen) => seen.text === expected && seen.answer === 'ok');
    }, 'the window answered');
  } catch (failure) {
    throw new Error(`the window did not answer the copy of ${key}: ${JSON.stringify(watch)}`, { cause: failure });
  }
}

// Through the side bar, the project button and the environment badge.
async function openConfig(project, environment) {
  await page.click('Configs');
  await page.click(project);
  const address = `/configs?project=${encodeURIComponent(project)}`;
  await page.waitForLocation(address);
  const badge = environment.replace(/^./, (c) => c.toUpperCase());
  await (await page.waitFor(By.xpath(`//button[starts-with(normalize-space(), ${JSON.stringify(badge)})]`))).click();
  await page.waitForLocation(`${address}&env=${encodeURIComponent(environment)}`);
  await page.waitFor(By.css('[placeholder="Filter properties..."]'));
}

// Every vault file with its size and time of change, to show that nothing was written.
function vaultState() {
  const files = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else files.push(`${path} ${statSync(path).size} ${statSync(path).mtimeMs}`);
    }
  };
  walk(vault);
  return files.sort().join('\n');
}

async function waitForClipboard(expected) {
  let held;
  try {
    await page.waitUntil(async () => (held = xClipboard()) === expected, 'the X clipboard');
  } catch (failure) {
    // What it held tells a copy that never came from one that came and was replaced.
    const shown = (text) => (text === null ? 'nothing' : JSON.stringify(text.slice(0, 60)));
    throw new Error(`the X clipboard does not hold ${shown(expected)}; it holds ${shown(held)}`, { cause: failure });
  }
}

const notice = () => page.status();

// --- the tests ---------------------------------------------------------------------------

describe('the dashboard', () => {
  test('shows the totals and one card per project with its badges in environment order', async () => {
    await page.waitFor(byText('Projects'));
    assert.deepEqual(await stats(), ['4', '7', '15']);
    assert.deepEqual(await badgesOf('Billing & Payments'), [
      ['Dev(1)', false],
      ['Uat(3)', false],
      ['Production(1)', false],
    ]);
    assert.deepEqual(await texts('article h3'), ['api', 'Billing & Payments', 'edge', 'solo']);
    await page.screenshot('10-dashboard');
  });

  test('an admin renames a project; a refused rename shows its text; the same name calls nothing', async () => {
    const pencil = async (name) => (await card(name)).findElement(By.css('[title="Rename project"]'));
    await (await pencil('solo')).click();
    const field = await page.waitFor(By.css('input[aria-label="Project name"]'));
    const before = vaultState();
    await field.sendKeys(Key.ENTER);
    await page.waitUntil(
      async () => (await driver.findElements(By.css('input[aria-label="Project name"]'))).length === 0,
      'rename mode stayed',
    );
    assert.equal(await page.has(By.css('[role=alert]')), false);
    assert.equal(vaultState(), before, 'a rename to the same name wrote nothing');

    await (await pencil('solo')).click();
    let input = await page.waitFor(By.css('input[aria-label="Project name"]'));
    await retype(input, 'a/b', Key.ENTER);
    assert.equal(await page.alert(), 'Access denied: Project name contains invalid characters');
    await page.screenshot('11-dashboard-rename-refused');
    input = await page.waitFor(By.css('input[aria-label="Project name"]'));
    assert.equal(await input.getAttribute('value'), 'a/b');

    await retype(input, '  single  ', Key.ENTER);
    await card('single');
    assert.equal(await page.has(By.css('[role=alert]')), false);
    assert.deepEqual((await call('get_session', {})).projects.map((p) => p.name).sort(), [
      'Billing & Payments',
      'api',
      'edge',
      'single',
    ]);
  });

  test('a developer sees Production locked and no pencil; the totals still count it', async () => {
    await page.lock();
    await page.unlock(vault, ...DEVELOPER);
    assert.deepEqual(await badgesOf('Billing & Payments'), [
      ['Dev(1)', false],
      ['Uat(3)', false],
      ['Production', true],
    ]);
    assert.deepEqual(await stats(), ['4', '7', '15']);
    assert.equal((await driver.findElements(By.css('[title="Rename project"]'))).length, 0);
    await page.screenshot('12-dashboard-developer');
    await page.lock();
    await page.unlock(vault, ...ADMIN);
  });

  test('the uat badge of "Billing & Payments" opens exactly that configuration, and the address keeps it', async () => {
    await page.click(
      'Uat',
      By.xpath(
        '//article[.//h3[normalize-space()="Billing & Payments"]]//button[starts-with(normalize-space(), "Uat")]',
      ),
    );
    await page.waitForLocation('/configs?project=Billing%20%26%20Payments&env=uat');
    await page.waitFor(byText('currency'));
    const selected = () =>
      driver.executeScript(`return {
      project: [...document.querySelectorAll('section button')].filter((b) => b.className.includes('text-accent')).map((b) => b.textContent),
      env: [...document.querySelectorAll('button.ring-2')].map((b) => b.textContent) }`);
    assert.deepEqual(await selected(), { project: ['Billing & Payments'], env: ['Uat(3)'] });

    // Entering the route again starts from the address.
    await page.click('Dashboard');
    await driver.navigate().back();
    await page.waitFor(byText('currency'));
    assert.deepEqual(await selected(), { project: ['Billing & Payments'], env: ['Uat(3)'] });

    // A reload is refused: the page stays, unlocked, at the same address.
    await driver.manage().setTimeouts({ pageLoad: 3000 });
    try {
      await driver
        .navigate()
        .refresh()
        .catch(() => {});
    } finally {
      await driver.manage().setTimeouts({ pageLoad: 300000 });
    }
    assert.deepEqual(await selected(), { project: ['Billing & Payments'], env: ['Uat(3)'] });
    assert.equal(await page.location(), '/configs?project=Billing%20%26%20Payments&env=uat');
  });
});

describe('the Configs page', () => {
  before(() => page.unlock(vault, ...ADMIN));

  test('the filter marks the keys whose key path holds it, in any letter case', async () => {
    await openConfig('api', 'dev');
    await page.fill('Filter properties...', 'PO');
    await page.waitUntil(async () => (await marks()).length === 2, 'no marks');
    assert.deepEqual(await marks(), ['pool', 'port']);
    await (await page.waitFor(byText('pool'))).click();
    await page.waitUntil(async () => (await marks()).length === 3, 'the opened branch shows no marks');
    assert.deepEqual(await marks(), ['pool', 'max', 'port']);
    await page.screenshot('20-tree-marks');
    await page.fill('Filter properties...', '');
  });

  test("a row's actions show only while the pointer is over the row or the focus is in it", async () => {
    const [host, debug] = [await row('host'), await row('debug')];
    const shown = async () => [
      await page.visibility(await host.findElement(By.css('[title="Copy value"]'))),
      await page.visibility(await debug.findElement(By.css('[title="Copy value"]'))),
    ];
    await page.hover(await page.waitFor(By.css('h1')));
    await driver.executeScript('document.activeElement?.blur()');
    assert.deepEqual(await shown(), ['hidden', 'hidden']);
    await page.hover(host);
    assert.deepEqual(await shown(), ['visible', 'hidden']);
    await driver.executeScript('arguments[0].focus()', debug);
    await page.hover(await page.waitFor(By.css('h1')));
    assert.deepEqual(await shown(), ['hidden', 'visible']);
    await driver.executeScript('arguments[0].blur()', debug);
    assert.deepEqual(await shown(), ['hidden', 'hidden']);
  });

  test('an edit of a string to 8080 stores the number 8080', async () => {
    await rowAction('port', 'Edit value');
    const field = await page.waitFor(By.css('input[aria-label="New value"]'));
    assert.equal(await field.getAttribute('value'), '8080');
    await page.screenshot('21-tree-editor');
    await field.sendKeys(Key.ENTER);
    await page.waitFor(By.xpath('//span[normalize-space()="8080" and contains(@class, "text-tree-number")]'));
    assert.deepEqual((await stored('api', 'dev')).db.port, 8080);
  });

  test("an edit inside an array shows the back end's refusal and keeps the tree", async () => {
    await rowAction('1', 'Edit value');
    const field = await page.waitFor(By.css('input[aria-label="New value"]'));
    await retype(field, 'c', Key.ENTER);
    assert.equal(
      await page.alert(),
      "Invalid JSON: property 'servers:1' cannot be set: 'servers' holds a value that is not an object",
    );
    assert.deepEqual((await stored('api', 'dev')).servers, ['a', 'b']);
    await page.waitFor(byText('"b"'));
  });

  test('a removal asks first: "No", a closed dialog and Enter remove nothing, "Yes" removes only that branch', async () => {
    const before = await stored('api', 'dev');
    const earlier = desk.dialogs().length;
    desk.answerNext({ dialog: 'message', reply: 'No' });
    await rowAction('db', 'Remove db and all its children');
    // The plug-in logs the question once it has taken its answer: wait for the log.
    await page.waitUntil(async () => desk.dialogs().length > earlier, 'the question was not asked');
    assert.deepEqual(desk.unusedAnswers(), []);
    const asked = desk.dialogs().at(-1);
    assert.equal(asked.arguments.message, 'Remove "db" from this config? This cannot be undone.');
    assert.deepEqual(asked.arguments.buttons, ['Yes', 'No']);
    assert.deepEqual(await stored('api', 'dev'), before);

    // No scripted answer: the real dialog is shown and closed with Escape.
    const closer = closeDialog('Confirm');
    await rowAction('db', 'Remove db and all its children');
    await closer;
    assert.equal(desk.dialogs().at(-1).answer, 'shown');
    await page.waitUntil(
      async () => (await driver.findElements(By.css('[aria-label="Loading"]'))).length === 0,
      'still busy',
    );
    assert.deepEqual(await stored('api', 'dev'), before);

    // Enter chooses the dialog's default, which is "No": the answer a close gives.
    const entered = closeDialog('Confirm', 'Return');
    await rowAction('db', 'Remove db and all its children');
    await entered;
    assert.equal(desk.dialogs().at(-1).answer, 'shown');
    await page.waitUntil(
      async () => (await driver.findElements(By.css('[aria-label="Loading"]'))).length === 0,
      'still busy',
    );
    assert.deepEqual(await stored('api', 'dev'), before);

    desk.answerNext({ dialog: 'message', reply: 'Yes' });
    await rowAction('pool', 'Remove pool and all its children');
    await page.waitUntil(async () => !(await stored('api', 'dev')).db.pool, 'pool was not removed');
    const after = await stored('api', 'dev');
    assert.deepEqual(after, { db: { host: 'localhost', port: 8080 }, debug: true, servers: ['a', 'b'] });
  });

  test('Advanced Edit refuses what is not a JSON object, sends nothing, then replaces the document', async () => {
    await page.click('Advanced');
    const area = await page.waitFor(By.css('textarea'));
    const shown = await area.getAttribute('value');
    assert.deepEqual(JSON.parse(shown), await stored('api', 'dev'));
    assert.equal(shown, JSON.stringify(JSON.parse(shown), null, 2));
    const before = vaultState();
    for (const [text, error] of [
      ['[1, 2]', 'Top-level must be a JSON object'],
      ['{"a": ', /^Invalid JSON: .+ at line 1, column 7$/],
    ]) {
      await driver.executeScript(
        'arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
        area,
        text,
      );
      await page.click('Save');
      const refusal = await page.alert();
      if (error instanceof RegExp) assert.match(refusal, error);
      else assert.equal(refusal, error);
    }
    assert.equal(vaultState(), before, 'nothing was sent');
    await page.screenshot('22-advanced-refused');
    const replacement = '{\n  "feature": { "flag": false },\n  "name": "api"\n}';
    await driver.executeScript(
      'arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
      area,
      replacement,
    );
    await page.click('Save');
    await page.waitFor(byText('feature'));
    assert.deepEqual(await stored('api', 'dev'), { feature: { flag: false }, name: 'api' });
    assert.equal((await driver.findElements(By.css('textarea'))).length, 0);
  });

  test('"Copy value" and "Copy all" reach the desktop clipboard', async () => {
    await copyRowValue('name', 'api');
    await waitForClipboard('api');
    await page.clickTitled('Copy all as JSON');
    await page.waitUntil(async () => xClipboard()?.startsWith('{\n  "'), 'Copy all did not reach the clipboard');
    exportText = xClipboard();
    assert.deepEqual(JSON.parse(exportText), await stored('api', 'dev'));
    assert.equal(exportText, JSON.stringify(JSON.parse(exportText), null, 2));
  });

  test('Export writes the export text byte for byte and remembers the folder for the next Download', async () => {
    const target = join(exports, 'api dev.json');
    desk.answerNext({ dialog: 'save', reply: target });
    await page.click('Export');
    assert.equal(await notice(), `Exported to ${target}`);
    await page.screenshot('23-notice');
    const text = exportText;
    assert.equal(readFileSync(target, 'utf8'), text);
    assert.equal(statSync(target).mode & 0o7777, 0o600, "an export is its owner's alone");
    const asked = desk.dialogs().at(-1);
    assert.deepEqual(asked.arguments.options, {
      defaultPath: 'appsettings.dev.json',
      filters: [{ name: 'JSON', extensions: ['json'] }],
      theme: 'dark',
    });
    assert.deepEqual(JSON.parse(await driver.executeScript('return localStorage.getItem("tavrenok:export-paths")')), {
      api: exports,
    });

    const dialogsBefore = desk.dialogs().length;
    await page.clickTitled(`Download (quick save to ${exports})`);
    await page.waitFor(byText(`Downloaded to ${join(exports, 'appsettings.dev.json')}`));
    assert.equal(desk.dialogs().length, dialogsBefore, 'Download asked nothing');
    assert.equal(readFileSync(join(exports, 'appsettings.dev.json'), 'utf8'), text);
  });

  test('a failing write falls back to Export and then to the clipboard', async () => {
    // Something else on the clipboard first, so that the fall-back is seen to put the text there.
    await copyRowValue('name', 'api');
    await waitForClipboard('api');
    const gone = join(desk.root, 'gone');
    await driver.executeScript(
      'localStorage.setItem("tavrenok:export-paths", JSON.stringify({ api: arguments[0] }))',
      gone,
    );
    // The page reads the remembered folder as it draws: entering the route again draws it.
    await page.click('Dashboard');
    await driver.navigate().back();
    desk.answerNext({ dialog: 'save', reply: join(gone, 'x.json') });
    await page.clickTitled(`Download (quick save to ${gone})`);
    await page.waitFor(byText('Copied to clipboard (file system unavailable)'));
    assert.equal(desk.dialogs().at(-1).arguments.options.defaultPath, join(gone, 'appsettings.dev.json'));
    assert.equal(existsSync(gone), false);
    await waitForClipboard(exportText);
  });

  test('empty keys are addressed as the back end names them; shared key paths offer no edit', async () => {
    await openConfig('edge', 'dev');
    const actions = (target) =>
      driver.executeScript('return [...arguments[0].querySelectorAll("button")].map((b) => b.title)', target);
    const emptyKeyRows = await driver.executeScript(`return [...document.querySelectorAll('div.group')].filter((r) =>
      !r.querySelector('[class*="text-tree-key"]') && [...r.children].some((c) => c.textContent === ':'))`);
    assert.equal(emptyKeyRows.length, 1, 'one leaf with the empty key');
    assert.deepEqual(await actions(emptyKeyRows[0]), ['Copy value', 'Edit value', 'Delete property']);
    for (const shared of await driver.findElements(
      By.xpath('//div[contains(@class,"group")][./*[contains(@class,"text-tree-key") and normalize-space()="a"]]'),
    )) {
      assert.deepEqual(await actions(shared), ['Copy value']);
    }
    assert.equal((await driver.findElements(By.css('[title="Remove node and all its children"]'))).length, 0);

    await page.rowAction(emptyKeyRows[0], 'Edit value');
    const field = await page.waitFor(By.css('input[aria-label="New value"]'));
    await retype(field, '30', Key.ENTER);
    await page.waitUntil(async () => (await stored('edge', 'dev')).x[''] === 30, 'x: was not changed');
    const data = await stored('edge', 'dev');
    assert.deepEqual([data[''], data.a, data.x], [{ a: 1 }, 2, { '': 30 }]);
    await page.screenshot('24-tree-edge');
  });

  test("an admin deletes a whole configuration; deleting a project's last one leaves the hint", async () => {
    // A notice timer of an earlier test would also empty this test's notice: start on a fresh page.
    await page.click('Dashboard');
    await openConfig('single', 'only');
    desk.answerNext({ dialog: 'message', reply: 'Yes' });
    await page.clickTitled('Delete entire "only" config — cannot be undone');
    await page.waitFor(byText('Select a project and environment to view configs'));
    assert.equal(
      desk.dialogs().at(-1).arguments.message,
      'Delete the entire "only" config for "single"?\n\nThis cannot be undone.',
    );
    assert.equal((await driver.findElements(button('single'))).length, 0);
    assert.equal((await driver.findElements(byText('Environment'))).length, 0);
    assert.equal(await page.location(), '/configs?project=single');
    assert.equal(await notice(), 'Deleted single / only');

    await openConfig('api', 'prod');
    await page.waitFor(byText('host'));
    desk.answerNext({ dialog: 'message', reply: 'Yes' });
    await page.clickTitled('Delete entire "prod" config — cannot be undone');
    await page.waitFor(byText('Select a project and environment to view configs'));
    const api = (await call('get_session', {})).projects.find((p) => p.name === 'api');
    assert.deepEqual(
      api.environments.map((e) => e.name),
      ['dev'],
    );
    await page.click('Dashboard');
    assert.deepEqual(await stats(), ['3', '5', '10']);
  });
});

describe('at the minimum window size', () => {
  test('nothing overlaps at 900 × 600', async () => {
    await page.atSize(900, 600, async () => {
      await page.follow('Dashboard', '/dashboard');
      await page.screenshot('30-dashboard-900x600');
      await openConfig('Billing & Payments', 'uat');
      await page.fill('Filter properties...', 'key');
      await page.screenshot('31-configs-900x600');
      await page.click('Advanced');
      await page.screenshot('32-advanced-900x600');
    });
  });
});

// Presses `key` in the dialog titled `title` once it is shown (Escape: a close without a
// choice), and resolves once the dialog is gone. A window can vanish between xdotool's search
// and its key, so each step is tried again until the time is up.
async function closeDialog(title, key = 'Escape') {
  const shown = () => visibleWindows('--name', `^${title}$`);
  // The dialog comes only after the click that asks, which may itself take a while.
  const deadline = Date.now() + 2 * TIMEOUT;
  while (Date.now() < deadline) {
    const windows = shown();
    if (windows.length > 0) {
      try {
        xdotool('windowfocus', '--sync', windows.at(-1), 'key', key);
      } catch {
        // gone meanwhile, or not yet ready for the focus: look again
      }
      if (shown().length === 0) return;
    }
    await sleep(50);
  }
  throw new Error(`the dialog ${title} was not closed`);
}
