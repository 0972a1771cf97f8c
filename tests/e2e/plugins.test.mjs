// The dialog, file-system and opener plug-ins, and their page scripts, in the real window.

import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';

import { Key } from 'selenium-webdriver';

import { PluginsDesk, callBinding } from './plugins_desk.mjs';
import { ORIGIN, invoke, waitForPage } from './support/window.mjs';
import { visibleWindows, waitForWindows, xdotool } from './support/x_windows.mjs';

const desk = new PluginsDesk();
let driver;
before(async () => {
  driver = await desk.open();
});
after(async () => {
  await driver?.quit();
  desk.remove();
});

async function freshPage() {
  await driver.get(`${ORIGIN}/`);
  await waitForPage(driver);
}

describe('the file-system plug-in', () => {
  const names = ['a folder with spaces/Ünïcödé файл 50% #1.json', 'plain.json'];
  for (const name of names) {
    test(`a text written to "${name}" reads back byte for byte`, async () => {
      await freshPage();
      const path = join(desk.files, name);
      const folder = join(path, '..');
      assert.equal((await callBinding(driver, 'fs', 'mkdir', folder, { recursive: true })).ok, true);
      const text = '{\n  "greeting": "Grüß Gott — こんにちは 👋",\n  "path": "C:\\\\temp"\n}\n';
      assert.deepEqual(await callBinding(driver, 'fs', 'writeTextFile', path, text), { ok: true, value: null });
      assert.deepEqual(readFileSync(path), Buffer.from(text, 'utf8'));
      assert.deepEqual(await callBinding(driver, 'fs', 'readTextFile', path), { ok: true, value: text });
      assert.deepEqual(await callBinding(driver, 'fs', 'exists', path), { ok: true, value: true });
    });
  }

  test('a file that is not UTF-8 text fails the read instead of giving garbage', async () => {
    await freshPage();
    const path = join(desk.files, 'latin-1.json');
    const bytes = Buffer.from([0x7b, 0x22, 0x63, 0x61, 0x66, 0xe9, 0x22, 0x7d]); // {"café"} in ISO 8859-1
    writeFileSync(path, bytes);
    assert.deepEqual(await callBinding(driver, 'fs', 'readTextFile', path), {
      ok: false,
      error: `Cannot read file ${path}: not valid UTF-8 text`,
    });
    assert.deepEqual(await callBinding(driver, 'fs', 'readFile', path), { ok: true, value: [...bytes] });
  });

  test("a write replaces the file whole: a new file renamed over the old, its owner's alone, nothing left beside it", async () => {
    await freshPage();
    const folder = join(desk.files, 'replace');
    const path = join(folder, 'config.json');
    assert.equal((await callBinding(driver, 'fs', 'mkdir', folder, {})).ok, true);
    // A file someone planted for all to read and write lends the export none of its mode.
    writeFileSync(path, 'an old content that is longer than the new one');
    chmodSync(path, 0o666);
    const before = statSync(path);
    assert.deepEqual(await callBinding(driver, 'fs', 'writeTextFile', path, 'new'), { ok: true, value: null });
    const after = statSync(path);
    assert.equal(readFileSync(path, 'utf8'), 'new');
    assert.notEqual(after.ino, before.ino, 'the old file was rewritten in place');
    assert.equal(after.mode & 0o7777, 0o600);
    assert.deepEqual(readdirSync(folder), ['config.json']);
  });

  test('a write into a missing folder fails and creates nothing', async () => {
    await freshPage();
    const path = join(desk.files, 'missing', 'x.json');
    assert.deepEqual(await callBinding(driver, 'fs', 'writeTextFile', path, 'x'), {
      ok: false,
      error: `Cannot write file ${path}: No such file or directory`,
    });
  });

  test('a "file:" address is read as the path it names; a relative path is refused', async () => {
    await freshPage();
    const path = join(desk.files, 'by address é.txt');
    writeFileSync(path, 'through an address');
    const url = new URL(`file://${path}`).href;
    const read = await invoke(driver, 'plugin:fs|read_text_file', { path: url, options: {} });
    assert.deepEqual(read, { ok: true, value: [...Buffer.from('through an address')] });
    assert.deepEqual(await invoke(driver, 'plugin:fs|read_text_file', { path: 'notes.txt', options: {} }), {
      ok: false,
      error: 'Path must be absolute: notes.txt',
    });
  });

  test('folders are listed, and removed only when asked to recursively', async () => {
    await freshPage();
    const folder = join(desk.files, 'tree');
    assert.equal((await callBinding(driver, 'fs', 'mkdir', join(folder, 'sub'), { recursive: true })).ok, true);
    writeFileSync(join(folder, 'b.txt'), 'b');
    assert.deepEqual(await callBinding(driver, 'fs', 'readDir', folder), {
      ok: true,
      value: [
        { name: 'b.txt', isDirectory: false, isFile: true, isSymlink: false },
        { name: 'sub', isDirectory: true, isFile: false, isSymlink: false },
      ],
    });
    assert.equal((await callBinding(driver, 'fs', 'remove', folder)).ok, false);
    assert.deepEqual(await callBinding(driver, 'fs', 'remove', folder, { recursive: true }), { ok: true, value: null });
    assert.deepEqual(await callBinding(driver, 'fs', 'exists', folder), { ok: true, value: false });
  });
});

describe('the dialog plug-in', () => {
  test('takes scripted answers only in the test build: the product holds no such hook', () => {
    const product = readFileSync(process.env.TAVRENOK_E2E_PRODUCT);
    assert.equal(product.includes('TAVRENOK_TEST_DIALOG'), false);
    assert.equal(readFileSync(process.env.TAVRENOK_E2E_AUTOMATION).includes('TAVRENOK_TEST_DIALOG_ANSWERS'), true);
  });

  test('the folder picker answers the picked path, with the options the page gave', async () => {
    await freshPage();
    const seen = desk.dialogs().length;
    desk.answerNext({ dialog: 'open', reply: '/home/someone/My Vault' });
    assert.deepEqual(await callBinding(driver, 'dialog', 'open', { directory: true, multiple: false }), {
      ok: true,
      value: '/home/someone/My Vault',
    });
    const [asked] = desk.dialogs().slice(seen);
    assert.deepEqual(asked, {
      dialog: 'open',
      arguments: { options: { directory: true, multiple: false, theme: 'dark' } },
      answer: 'scripted',
    });
  });

  test('a cancelled save dialog answers null', async () => {
    await freshPage();
    desk.answerNext({ dialog: 'save', reply: null });
    const options = { defaultPath: '/tmp/appsettings.uat.json', filters: [{ name: 'JSON', extensions: ['json'] }] };
    assert.deepEqual(await callBinding(driver, 'dialog', 'save', options), { ok: true, value: null });
  });

  const questions = [
    ['ask', 'Yes', true],
    ['ask', 'No', false],
    ['confirm', 'Ok', true],
    ['confirm', 'Cancel', false],
  ];
  for (const [fn, button, expected] of questions) {
    test(`${fn} answered "${button}" resolves ${expected}`, async () => {
      await freshPage();
      const seen = desk.dialogs().length;
      desk.answerNext({ dialog: 'message', reply: button });
      assert.deepEqual(await callBinding(driver, 'dialog', fn, 'Remove "Logging:Level"?', { title: 'Remove value' }), {
        ok: true,
        value: expected,
      });
      const [asked] = desk.dialogs().slice(seen);
      assert.equal(asked.dialog, 'message');
      assert.equal(asked.arguments.message, 'Remove "Logging:Level"?');
      assert.equal(asked.arguments.title, 'Remove value');
      assert.deepEqual(asked.arguments.buttons, fn === 'ask' ? ['Yes', 'No'] : ['Ok', 'Cancel']);
    });
  }

  test('window.confirm returns a promise at once, rejected with the ACL text, and shows no dialog', async () => {
    await freshPage();
    const seen = desk.dialogs().length;
    const outcome = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const answer = window.confirm('Delete the whole config?');
      const isPromise = answer instanceof Promise;
      answer.then((value) => done({ isPromise, value }), (error) => done({ isPromise, error }));`);
    assert.deepEqual(outcome, { isPromise: true, error: 'Command plugin:dialog|confirm not allowed by ACL' });
    assert.equal(desk.dialogs().length, seen);
  });

  test('a malformed buttons option fails the call and shows nothing', async () => {
    await freshPage();
    const seen = desk.dialogs().length;
    assert.deepEqual(await invoke(driver, 'plugin:dialog|message', { message: 'x', buttons: 'Maybe' }), {
      ok: false,
      error: 'Invalid dialog options: unknown buttons "Maybe"',
    });
    assert.equal(desk.dialogs().length, seen);
  });
});

describe('the opener plug-in', () => {
  const accepted = ['https://example.org/docs?a=1#top', 'mailto:team@example.org', 'http://example.org/'];
  for (const url of accepted) {
    test(`open_url hands ${url} to the default browser`, async () => {
      await freshPage();
      const count = desk.openedUrls().length;
      assert.deepEqual(await callBinding(driver, 'opener', 'openUrl', url), { ok: true, value: null });
      assert.deepEqual((await desk.waitForOpened(count + 1)).slice(count), [url]);
    });
  }

  const refused = [
    ['file:///etc/hosts', 'Not allowed to open URL: file:///etc/hosts'],
    ['javascript:alert(1)', 'Not allowed to open URL: javascript:alert(1)'],
    ['HTTPS://example.org/', 'Not allowed to open URL: HTTPS://example.org/'],
    ['http://a b', 'Invalid URL: http://a b'],
    ['https://example.org/\n--new-window', 'Invalid URL: https://example.org/\n--new-window'],
    ['https://example.org/\u0000x', 'Invalid URL: https://example.org/\u0000x'],
    ['https://example.org/\tx', 'Invalid URL: https://example.org/\tx'],
  ];
  for (const [url, error] of refused) {
    test(`open_url refuses ${JSON.stringify(url)} and launches nothing`, async () => {
      await freshPage();
      const count = desk.openedUrls().length;
      assert.deepEqual(await callBinding(driver, 'opener', 'openUrl', url), { ok: false, error });
      await sleep(1000);
      assert.equal(desk.openedUrls().length, count);
    });
  }

  test('open_url refuses to open with a named program', async () => {
    await freshPage();
    assert.deepEqual(await callBinding(driver, 'opener', 'openUrl', 'https://example.org/', 'xterm'), {
      ok: false,
      error: 'Opening with a named program is not allowed',
    });
  });

  // Each link is clicked once; `handed` says whether the page script takes the click.
  const clicks = [
    { name: 'target _blank', href: 'https://example.org/blank', target: '_blank', keys: [], handed: true },
    {
      name: 'target _blank with Alt',
      href: 'https://example.org/alt',
      target: '_blank',
      keys: [Key.ALT],
      handed: false,
    },
    { name: 'no target', href: 'https://example.org/same', target: '', keys: [], handed: false },
    { name: 'no target with Shift', href: 'https://example.org/shift', target: '', keys: [Key.SHIFT], handed: true },
    { name: 'a file: link with target _blank', href: 'file:///etc/hosts', target: '_blank', keys: [], handed: false },
  ];
  for (const click of clicks) {
    test(`a link click (${click.name}) is ${click.handed ? 'handed to the opener' : 'left to the page'}`, async () => {
      await freshPage();
      const count = desk.openedUrls().length;
      // The probe listens after the page script and keeps the window from navigating.
      await driver.executeScript(
        `
        const link = document.createElement('a');
        link.id = 'probe-link';
        link.href = arguments[0];
        if (arguments[1]) link.target = arguments[1];
        link.textContent = 'a link';
        link.style = 'position: fixed; top: 100px; left: 100px; z-index: 100000; padding: 10px; background: white';
        document.body.appendChild(link);
        window.__taken = null;
        window.addEventListener('click', (event) => { window.__taken = event.defaultPrevented; event.preventDefault(); });`,
        click.href,
        click.target,
      );
      const link = await driver.findElement({ id: 'probe-link' });
      const actions = driver.actions();
      for (const key of click.keys) actions.keyDown(key);
      actions.move({ origin: link }).click();
      for (const key of click.keys) actions.keyUp(key);
      await actions.perform();
      assert.equal(await driver.executeScript('return window.__taken'), click.handed);
      assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
      if (click.handed) {
        assert.deepEqual((await desk.waitForOpened(count + 1)).slice(count), [click.href]);
      } else {
        await sleep(1000);
        assert.equal(desk.openedUrls().length, count);
      }
    });
  }
});

describe('plug-in commands outside the grant', () => {
  test('the opener binding\'s openPath is refused with "Command plugin:opener|open_path not allowed by ACL"', async () => {
    await freshPage();
    const count = desk.openedUrls().length;
    assert.deepEqual(await callBinding(driver, 'opener', 'openPath', '/etc/hosts'), {
      ok: false,
      error: 'Command plugin:opener|open_path not allowed by ACL',
    });
    await sleep(500);
    assert.equal(desk.openedUrls().length, count);
  });
  for (const key of ['plugin:fs|rename', 'plugin:fs|write_file', 'plugin:fs|copy_file', 'plugin:fs|stat']) {
    test(`${key} is refused with "Command ${key} not allowed by ACL"`, async () => {
      await freshPage();
      const target = join(desk.files, 'outside-the-grant.txt');
      assert.deepEqual(await invoke(driver, key, { oldPath: target, newPath: `${target}.moved`, path: target }), {
        ok: false,
        error: `Command ${key} not allowed by ACL`,
      });
    });
  }
});

// The real dialogs, answered with the X server's own keyboard.
describe('the dialogs the user answers', () => {
  async function shown(seen) {
    const end = Date.now() + 60000;
    while (desk.dialogs().length === seen && Date.now() < end) await sleep(50);
    assert.equal(desk.dialogs().slice(seen)[0]?.answer, 'shown');
  }

  // Presses `key` in the dialog titled `title` until the call `asked` has its answer: a dialog
  // just shown may not take keys yet, and one press too many lands on a page with no focus.
  async function answerWith(title, key, asked) {
    const answered = asked.then(() => true);
    const deadline = Date.now() + 15000;
    while (Date.now() < deadline) {
      const [id] = await waitForWindows(['--name', `^${title}$`], `the dialog ${title}`);
      try {
        xdotool('windowfocus', '--sync', id, 'key', key);
      } catch {
        // gone meanwhile: the answer tells
      }
      if (await Promise.race([answered, sleep(1000, false)])) return;
      if (visibleWindows('--name', `^${title}$`).length === 0) return;
    }
  }

  // Enter chooses the dialog's default, its last button: the answer a close without a choice gives.
  const answers = [
    ['Return', 'the default, its last button', false],
    ['Escape', 'no button', false],
  ];
  for (const [key, what, expected] of answers) {
    test(`ask answered with ${what} (${key}) resolves ${expected}`, async () => {
      await freshPage();
      desk.answerNext();
      const seen = desk.dialogs().length;
      const asked = callBinding(driver, 'dialog', 'ask', 'Delete the whole "uat" config?', { title: 'Delete config' });
      await shown(seen);
      await answerWith('Delete config', key, asked);
      assert.deepEqual(await asked, { ok: true, value: expected });
    });
  }

  test('the folder picker opens at the default path and answers the folder the user selects', async () => {
    await freshPage();
    desk.answerNext();
    const folder = join(desk.files, 'picked vault');
    mkdirSync(folder, { recursive: true });
    const seen = desk.dialogs().length;
    const picked = callBinding(driver, 'dialog', 'open', {
      directory: true,
      title: 'Choose Vault Folder',
      defaultPath: folder,
    });
    await shown(seen);
    await answerWith('Choose Vault Folder', 'alt+s', picked);
    assert.deepEqual(await picked, { ok: true, value: folder });
  });
});

// Where the window stands on the screen. The tests move it with the X server's real pointer,
// since a window move follows the pointer itself, not the page's synthetic events.
function windowPosition(id) {
  const geometry = Object.fromEntries(
    xdotool('getwindowgeometry', '--shell', id)
      .split('\n')
      .map((line) => line.split('=')),
  );
  return { x: Number(geometry.X), y: Number(geometry.Y) };
}

describe('window dragging', () => {
  const cases = [
    { name: 'a press on a marked header moves the window', inner: null, moves: true },
    { name: 'a press on a button inside the header does not', inner: 'button', moves: false },
  ];
  for (const { name, inner, moves } of cases) {
    test(name, async () => {
      await freshPage();
      await driver.manage().window().setRect({ x: 100, y: 80 });
      await driver.executeScript(
        `
        const header = document.createElement('header');
        header.setAttribute('data-window-drag', '');
        header.style = 'position: fixed; top: 0; left: 0; width: 600px; height: 56px; z-index: 100000; background: #333';
        if (arguments[0]) {
          const control = document.createElement(arguments[0]);
          control.textContent = 'Lock';
          control.style = 'position: absolute; left: 0; top: 0; width: 200px; height: 56px';
          header.appendChild(control);
        }
        document.body.appendChild(header);`,
        inner,
      );
      const [id] = await waitForWindows(['--name', '^Tavrenok$'], 'the window');
      const start = windowPosition(id);
      // Screen positions: the window itself moves under the pointer.
      const press = { x: start.x + 100, y: start.y + 28 };
      const to = { x: press.x + 150, y: press.y + 80 };
      xdotool('mousemove', String(press.x), String(press.y), 'mousedown', '1');
      try {
        if (moves) {
          // The move starts once the page's press has reached the shell, and from the press: the
          // pointer keeps arriving at its end until the window has followed it there.
          const deadline = Date.now() + 15000;
          let end = windowPosition(id);
          while (end.x - start.x !== 150 || end.y - start.y !== 80) {
            if (Date.now() >= deadline) break;
            xdotool('mousemove', String(to.x - 1), String(to.y), 'mousemove', String(to.x), String(to.y));
            await sleep(50);
            end = windowPosition(id);
          }
        } else {
          await sleep(300);
          for (let step = 1; step <= 5; step += 1) {
            xdotool('mousemove', String(press.x + step * 30), String(press.y + step * 16));
            await sleep(50);
          }
        }
      } finally {
        xdotool('mouseup', '1');
      }
      await sleep(300);
      const end = windowPosition(id);
      if (moves) {
        assert.deepEqual({ x: end.x - start.x, y: end.y - start.y }, { x: 150, y: 80 });
      } else {
        assert.deepEqual(end, start);
      }
    });
  }

  // The window never shows a foreign page (a load of one is refused); the refusal of one's
  // request is the plug-in suite's.
  test("a foreign page cannot come in to ask, and the application's page is answered", async () => {
    // Asks to move with no button held: the application's page gets its plain answer and the
    // window stays where it is.
    const ask = () =>
      driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.webkit.messageHandlers.tavrenokWindowDrag.postMessage('move').then(
        (answer) => done({ answer }), (error) => done({ refused: error.message }));`);
    await freshPage();
    await driver.manage().setTimeouts({ pageLoad: 3000 });
    try {
      await driver.get('data:text/html,<!doctype html><title>dropped</title>').catch(() => {});
    } finally {
      await driver.manage().setTimeouts({ pageLoad: 300000 });
    }
    assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
    assert.deepEqual(await ask(), { answer: null });
  });
});

// Last: the real dialog it shows stays open, so the session ends with it.
describe('window.alert', () => {
  test('returns before its dialog is answered', async () => {
    await freshPage();
    desk.answerNext();
    const seen = desk.dialogs().length;
    const returned = await driver.executeScript(`
      const result = window.alert('Exported to appsettings.uat.json');
      return { result: result === undefined ? 'undefined' : result };`);
    assert.deepEqual(returned, { result: 'undefined' });
    const end = Date.now() + 60000;
    while (desk.dialogs().length === seen && Date.now() < end) await sleep(50);
    assert.deepEqual(desk.dialogs().slice(seen), [
      { dialog: 'message', arguments: { message: 'Exported to appsettings.uat.json' }, answer: 'shown' },
    ]);
  });
});
