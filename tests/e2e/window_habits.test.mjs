// The window as a desktop program's, driven with the X server's own pointer and keyboard: its
// context menu, the keys and mouse buttons that would reload the page or step through its
// history, other addresses, the keyboard shortcuts, where the focus goes, and the native
// dialogs drawn in the page's theme.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { PluginsDesk, callBinding } from './plugins_desk.mjs';
import { Screen, TIMEOUT, inPage, prepareVault, xClipboard } from './support/page.mjs';
import { invoke } from './support/window.mjs';
import { visibleWindows, waitForWindows, xdotool } from './support/x_windows.mjs';

const desk = new PluginsDesk();
const vault = join(desk.root, 'team vault');
const alice = { username: 'alice', passphrase: 'correct horse' };
const CONFIG = { Api: { Key: 'k-123', Retries: 3 }, Name: 'api' };
const CONFIG_ADDRESS = '/configs?project=api&env=dev';

let driver;
let screen;

before(async () => {
  driver = await desk.open();
  screen = new Screen(driver);
  await screen.load('/');
  await prepareVault(driver, vault, alice, { configs: [{ project: 'api', environment: 'dev', json: CONFIG }] });
});
after(async () => {
  await driver?.quit();
  desk.remove();
});

async function windowId() {
  const [id] = await waitForWindows(['--name', '^Tavrenok$'], 'the window');
  return id;
}

// Real key presses, into the window.
async function press(...keys) {
  xdotool('windowfocus', '--sync', await windowId(), 'key', '--delay', '20', ...keys);
}

async function typeText(text) {
  xdotool('windowfocus', '--sync', await windowId(), 'type', '--delay', '20', text);
}

// Where the middle of `element` is on the screen: the web view fills the window.
async function screenPoint(element) {
  const geometry = Object.fromEntries(
    xdotool('getwindowgeometry', '--shell', await windowId())
      .split('\n')
      .map((line) => line.split('=')),
  );
  const box = await driver.executeScript(
    'const r = arguments[0].getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]',
    element,
  );
  return [String(Math.round(Number(geometry.X) + box[0])), String(Math.round(Number(geometry.Y) + box[1]))];
}

async function clickWith(button, element) {
  xdotool('mousemove', ...(await screenPoint(element)), 'click', button);
}

// The windows without a name that the display shows beside the ones it showed at `since`: a
// menu GTK pops up is one.
const unnamed = () => visibleWindows('--name', '^$');
const popupsSince = (since) => unnamed().filter((id) => !since.includes(id));

async function waitForMenu(since) {
  await screen.waitUntil(async () => popupsSince(since).length > 0, 'no context menu was shown');
}

async function waitForNoMenu(since, what) {
  await screen.waitUntil(async () => popupsSince(since).length === 0, what);
}

const focused = () => driver.executeScript('return document.activeElement');
const sameElement = (a, b) => driver.executeScript('return arguments[0] === arguments[1]', a, b);
const valueOf = (element) => driver.executeScript('return arguments[0].value', element);

async function openConfig() {
  await screen.follow('Configs', '/configs');
  await screen.click('api');
  await screen.waitForLocation('/configs?project=api');
  await screen.click('Dev', By.xpath('//button[starts-with(normalize-space(), "Dev")]'));
  await screen.waitForLocation(CONFIG_ADDRESS);
  return screen.waitFor(By.css('[placeholder="Filter properties..."]'));
}

async function signIn() {
  await screen.unlock(vault, alice.username, alice.passphrase);
}

describe('the context menu', () => {
  before(signIn);

  test('a right click on the page shows no menu, and the page goes on taking keys', async () => {
    const filter = await openConfig();
    const since = unnamed();
    await clickWith('3', await screen.waitFor(By.xpath('//aside//span[normalize-space()="Tavrenok"]')));
    await clickWith('3', await screen.waitFor(inPage('h1')));
    // A menu would hold the keyboard: the letters would not reach the field.
    await driver.executeScript('arguments[0].focus()', filter);
    await typeText('Key');
    await screen.waitUntil(async () => (await valueOf(filter)) === 'Key', 'the field did not take the letters');
    assert.deepEqual(popupsSince(since), []);
    assert.equal(await screen.location(), CONFIG_ADDRESS);
    await screen.fill('Filter properties...', '');
  });

  // On Advanced Edit's text area, which has no tooltip to pop up beside the menu.
  test('a right click on a text field offers the editing items: Select All last, then Cut, then Paste', async () => {
    await screen.click('Advanced');
    const area = await screen.waitFor(By.css('textarea[aria-label="Configuration JSON"]'));
    await driver.executeScript(
      'arguments[0].value = "alpha beta"; arguments[0].focus(); arguments[0].setSelectionRange(0, 5)',
      area,
    );
    const since = unnamed();

    // Up from nothing chosen goes to the last item, Down to the first one that can act.
    await clickWith('3', area);
    await waitForMenu(since);
    await press('Up', 'Return');
    await screen.waitUntil(
      async () =>
        (await driver.executeScript('return [arguments[0].selectionStart, arguments[0].selectionEnd]', area)).join() ===
        '0,10',
      'Select All did not select the text',
    );
    await waitForNoMenu(since, 'the menu did not close');

    await clickWith('3', area);
    await waitForMenu(since);
    await press('Down', 'Return');
    await screen.waitUntil(async () => (await valueOf(area)) === '', 'Cut did not empty the field');
    await screen.waitUntil(async () => xClipboard() === 'alpha beta', 'Cut did not put the text on the clipboard');
    await waitForNoMenu(since, 'the menu did not close');

    // With nothing to cut or copy, the first item that can act is Paste.
    await clickWith('3', area);
    await waitForMenu(since);
    await press('Down', 'Return');
    await screen.waitUntil(async () => (await valueOf(area)) === 'alpha beta', 'Paste did not put the text back');
    await waitForNoMenu(since, 'the menu did not close');

    await clickWith('3', area);
    await waitForMenu(since);
    await press('Escape');
    await waitForNoMenu(since, 'Escape did not close the menu');
    await screen.click('Cancel');
  });
});

describe('reloads and steps through the history', () => {
  before(signIn);

  test('no key, mouse button or request of the page reloads it or moves it: the page, the session and the typed text stay', async () => {
    // Two pages in the history, so that there is something to go back to.
    await screen.follow('Dashboard', '/dashboard');
    await openConfig();
    await screen.click('Advanced');
    const area = await screen.waitFor(By.css('textarea[aria-label="Configuration JSON"]'));
    await screen.waitUntil(() => sameElement(area, focused()), 'the text area did not take the focus');
    await press('ctrl+a');
    await typeText('{"unsaved": 1}');
    await screen.waitUntil(async () => (await valueOf(area)) === '{"unsaved": 1}', 'the text was not typed');
    await driver.executeScript('window.__samePage = true');

    await press(
      'F5',
      'ctrl+r',
      'ctrl+shift+r',
      'shift+F5',
      'ctrl+F5',
      'alt+Left',
      'alt+Right',
      'alt+Home',
      'XF86Back',
      'XF86Forward',
      'XF86Reload',
      'XF86Refresh',
    );
    for (const button of ['8', '9']) await clickWith(button, area);
    // The page's own requests, as a script of it could make them.
    await driver.executeScript(`location.reload();
      location.assign('data:text/html,<title>elsewhere</title>');
      const form = document.createElement('form');
      form.action = '/dashboard';
      document.body.appendChild(form);
      form.submit();
      form.remove();`);
    // Keys are taken in order: once this one has arrived every one before it has been handled.
    await clickWith('1', area);
    await press('End', 'ctrl+End');
    await typeText('x');
    await screen.waitUntil(async () => (await valueOf(area)) === '{"unsaved": 1}x', 'the last key did not arrive');

    // A script run now waits for any load under way.
    assert.equal(await driver.executeScript('return window.__samePage === true'), true, 'the page was loaded again');
    assert.equal(await screen.location(), CONFIG_ADDRESS);
    assert.equal(await screen.heading(), 'Configs');
    assert.equal(await driver.getCurrentUrl(), `tavrenok://localhost${CONFIG_ADDRESS}`);
    assert.equal((await invoke(driver, 'get_config', { project: 'api', environment: 'dev' })).ok, true);
    await screen.click('Cancel');
  });

  // A refused load never finishes, so WebDriver gives up waiting for it; the page stays.
  test("the automation's own reload and another address are refused as well", async () => {
    await driver.executeScript('window.__samePage = true');
    await driver.manage().setTimeouts({ pageLoad: 3000 });
    try {
      for (const attempt of [
        () => driver.navigate().refresh(),
        () => driver.get('data:text/html,<title>dropped</title>'),
      ]) {
        await attempt().catch(() => {});
      }
    } finally {
      await driver.manage().setTimeouts({ pageLoad: 300000 });
    }
    assert.equal(await driver.executeScript('return window.__samePage === true'), true);
    assert.equal(await screen.location(), CONFIG_ADDRESS);
    assert.equal(await driver.getCurrentUrl(), `tavrenok://localhost${CONFIG_ADDRESS}`);
  });
});

describe('the shortcuts', () => {
  before(signIn);

  test('Ctrl+F puts the focus in the Configs filter and in the Search field; the fields name it', async () => {
    const filter = await openConfig();
    assert.equal(await filter.getAttribute('title'), 'Filter properties (Ctrl+F)');
    await driver.executeScript('document.activeElement?.blur()');
    await screen.waitUntil(async () => !(await sameElement(filter, focused())), 'the filter kept the focus');
    await press('ctrl+f');
    await screen.waitUntil(() => sameElement(filter, focused()), 'Ctrl+F did not focus the filter');

    await screen.follow('Search', '/search');
    const field = await screen.waitFor(By.css('input[placeholder^="Search property names"]'));
    assert.equal(await field.getAttribute('title'), 'Search property names (Ctrl+F)');
    await screen.waitUntil(() => sameElement(field, focused()), 'the search field did not take the focus');
    await driver.executeScript('document.activeElement?.blur()');
    await screen.waitUntil(async () => !(await sameElement(field, focused())), 'the field kept the focus');
    await press('ctrl+f');
    await screen.waitUntil(() => sameElement(field, focused()), 'Ctrl+F did not focus the search field');
  });

  test('Ctrl+S saves Advanced Edit, and its Save button names it', async () => {
    await openConfig();
    await screen.click('Advanced');
    const area = await screen.waitFor(By.css('textarea[aria-label="Configuration JSON"]'));
    await screen.waitUntil(() => sameElement(area, focused()), 'the text area did not take the focus');
    const save = await screen.waitFor(By.xpath('//button[normalize-space()="Save"]'));
    assert.equal(await save.getAttribute('title'), 'Save (Ctrl+S)');
    await press('ctrl+a');
    await typeText('{"Name": "saved by keys"}');
    await screen.waitUntil(async () => (await valueOf(area)) === '{"Name": "saved by keys"}', 'the text was not typed');
    await press('ctrl+s');
    await screen.waitUntil(
      async () => (await driver.findElements(By.css('textarea'))).length === 0,
      'Advanced Edit stayed open',
    );
    const stored = await invoke(driver, 'get_config', { project: 'api', environment: 'dev' });
    assert.deepEqual(stored.value.data, { Name: 'saved by keys' });
  });

  test('Ctrl+S saves the open row editor, and its Save button names it', async () => {
    const row = await screen.waitFor(
      By.xpath('//div[contains(@class,"group")][./*[contains(@class,"text-tree-key") and normalize-space()="Name"]]'),
    );
    await driver.executeScript('arguments[0].querySelector(\'[title="Edit value"]\').click()', row);
    const field = await screen.waitFor(By.css('input[aria-label="New value"]'));
    await screen.waitUntil(() => sameElement(field, focused()), 'the editor did not take the focus');
    const save = await screen.waitFor(By.xpath('//button[normalize-space()="Save"]'));
    assert.equal(await save.getAttribute('title'), 'Save (Ctrl+S)');
    await press('ctrl+a');
    await typeText('"by the row"');
    await screen.waitUntil(async () => (await valueOf(field)) === '"by the row"', 'the value was not typed');
    await press('ctrl+s');
    await screen.waitUntil(
      async () => (await driver.findElements(By.css('input[aria-label="New value"]'))).length === 0,
      'the editor stayed open',
    );
    const stored = await invoke(driver, 'get_config', { project: 'api', environment: 'dev' });
    assert.deepEqual(stored.value.data, { Name: 'by the row' });
  });

  test('Ctrl+L locks the vault, and "Lock Vault" names it', async () => {
    const lock = await screen.waitFor(By.xpath('//aside//button[normalize-space()="Lock Vault"]'));
    assert.equal(await lock.getAttribute('title'), 'Lock Vault (Ctrl+L)');
    await press('ctrl+l');
    await screen.waitForLocation('/');
    await screen.waitUntil(
      async () => (await screen.heading('h2')) === 'Unlock Vault',
      'the vault screen is not shown',
    );
    assert.deepEqual(await invoke(driver, 'get_config', { project: 'api', environment: 'dev' }), {
      ok: false,
      error: 'Access denied: Vault is locked',
    });
  });
});

describe('the focus after a move to another page', () => {
  before(signIn);

  for (const [label, path] of [
    ['Settings', '/settings'],
    ['About', '/about'],
    ['Configs', '/configs'],
  ]) {
    test(`the side bar's ${label} puts it on the heading "${label}"`, async () => {
      await screen.follow(label, path);
      await screen.waitUntil(
        async () =>
          driver.executeScript(
            'return document.activeElement?.tagName === "H1" && document.activeElement.textContent === arguments[0]',
            label,
          ),
        `the heading ${label} did not take the focus`,
      );
    });
  }
});

// How light a window is drawn, from 0 (black) to 1 (white), on average over all of it.
function lightness(id) {
  const picture = execFileSync('import', ['-window', id, 'png:-'], { timeout: TIMEOUT });
  return Number(
    execFileSync('convert', ['png:-', '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'], {
      input: picture,
      encoding: 'utf8',
      timeout: TIMEOUT,
    }),
  );
}

describe('the native dialogs', () => {
  for (const [theme, dark] of [
    ['dark', true],
    ['light', false],
  ]) {
    test(`a question on the ${theme} page is drawn ${theme}`, async () => {
      await screen.load('/');
      await driver.executeScript('localStorage.setItem("tavrenok:theme", arguments[0])', theme);
      await screen.load('/');
      desk.answerNext();
      const title = `A ${theme} question`;
      const asked = callBinding(driver, 'dialog', 'ask', 'Remove it?', { title });
      const [id] = await waitForWindows(['--name', `^${title}$`], `the dialog ${title}`);
      // Drawn once it can be seen; a window just mapped may not be painted yet.
      let seen;
      await screen.waitUntil(async () => {
        seen = lightness(id);
        // A window not yet painted reads black, no theme's colour.
        return dark ? seen > 0.08 && seen < 0.35 : seen > 0.65;
      }, `the ${theme} page's dialog is drawn at lightness ${seen}`);
      xdotool('windowfocus', '--sync', id, 'key', 'Escape');
      assert.deepEqual(await asked, { ok: true, value: false });
      assert.equal(desk.dialogs().at(-1).arguments.theme, theme);
      await driver.executeScript('localStorage.removeItem("tavrenok:theme")');
    });
  }
});
