// The program as `make install` put it into a DESTDIR, started as its desktop entry says: its
// window has the entry's name as its title, the entry's StartupWMClass as its class and the
// installed 32 x 32 icon as its icon, and its page draws. Run through tests/package/run.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startProgram } from '../e2e/support/programs.mjs';
import { waitForWindows, xdotool } from '../e2e/support/x_windows.mjs';

const PAGE_MS = 30000;

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this test through tests/package/run`);
  return value;
}

const installed = join(required('TAVRENOK_INSTALLED_ROOT'), required('TAVRENOK_INSTALLED_PREFIX'));
const source = new URL('../../', import.meta.url).pathname;
const config = JSON.parse(readFileSync(join(source, 'config/app.json'), 'utf8'));
const share = join(installed, 'share');

// The keys of the entry's [Desktop Entry] group.
function desktopEntry() {
  const lines = readFileSync(join(share, 'applications', `${config.identifier}.desktop`), 'utf8').split('\n');
  assert.equal(lines[0], '[Desktop Entry]');
  return Object.fromEntries(lines.slice(1).filter((line) => line.includes('=')).map((line) => {
    const at = line.indexOf('=');
    return [line.slice(0, at), line.slice(at + 1)];
  }));
}

// The window's _NET_WM_ICON as numbers: width, height, then one ARGB value a pixel.
function windowIcon(window) {
  const text = execFileSync('xprop', ['-id', window, '-notype', '-f', '_NET_WM_ICON', '32c', ' = $0+', '_NET_WM_ICON'],
    { encoding: 'utf8' });
  const match = /^_NET_WM_ICON = (.*)$/m.exec(text);
  assert.ok(match, `the window has no icon: ${text}`);
  return match[1].split(', ').map(Number);
}

// A PNG's pixels as _NET_WM_ICON holds them.
function asWindowIcon(png, side) {
  const rgba = execFileSync('convert', [png, '-depth', '8', 'rgba:-']);
  assert.equal(rgba.length, side * side * 4);
  const argb = [];
  for (let at = 0; at < rgba.length; at += 4) {
    argb.push(((rgba[at + 3] << 24) | (rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]) >>> 0);
  }
  return [side, side, ...argb];
}

// The page's accent colour, as its style sheet gives it: only the page draws it (its product
// mark), never the window or the web view before the page has drawn.
function accent() {
  const styles = readFileSync(join(source, 'interface/src/styles.css'), 'utf8');
  const [, hex] = /--color-accent: #([0-9a-f]{6});/.exec(styles);
  return [0, 2, 4].map((at) => parseInt(hex.slice(at, at + 2), 16));
}

// Whether the window's picture holds a pixel of `colour`, give or take the smoothing of its edges.
function shows(window, colour) {
  const rgb = execFileSync('import', ['-window', window, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  for (let at = 0; at < rgb.length; at += 3) {
    if (colour.every((value, channel) => Math.abs(rgb[at + channel] - value) <= 8)) return true;
  }
  return false;
}

test('the installed program opens its window with its title, class and icon, and its page draws',
  { timeout: 90000 }, async (t) => {
    const entry = desktopEntry();
    const program = join(installed, 'bin', entry.Exec);
    assert.ok(existsSync(program), `the desktop entry's Exec names no installed program: ${entry.Exec}`);
    const { child, exited } = startProgram(t, program);
    const ended = exited.then((outcome) => assert.fail(`the program ended: ${JSON.stringify(outcome)}`));
    ended.catch(() => {}); // told by the race below when it comes first; its ending at the test's end is no fault

    const [window] = await Promise.race([waitForWindows(['--pid', String(child.pid)], 'the installed program', 60000), ended]);
    assert.equal(xdotool('getwindowname', window), entry.Name);
    assert.equal(entry.Name, config.app.windows[0].title);
    const wmClass = execFileSync('xprop', ['-id', window, '-notype', 'WM_CLASS'], { encoding: 'utf8' }).trim();
    assert.equal(wmClass, `WM_CLASS = "${config.package.name}", "${entry.StartupWMClass}"`);
    assert.deepEqual(windowIcon(window), asWindowIcon(join(share, 'icons/hicolor/32x32/apps', `${entry.Icon}.png`), 32));

    const colour = accent();
    const deadline = Date.now() + PAGE_MS;
    while (!shows(window, colour)) {
      assert.equal(child.exitCode, null, 'the program ended before its page drew');
      if (Date.now() >= deadline) assert.fail(`the page drew no accent colour in ${PAGE_MS} ms`);
      await sleep(200);
    }
  });
