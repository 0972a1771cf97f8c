// A desk for the plug-in tests: the test build started through a wrapper that gives its
// dialogs scripted answers and its desktop a stand-in default browser, all inside a
// temporary folder of its own.

import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { openWindow } from './support/window.mjs';

const SCHEMES = ['http', 'https', 'mailto', 'tel'];

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the end-to-end tests through tests/e2e/run`);
  return value;
}

function script(path, text) {
  writeFileSync(path, text);
  chmodSync(path, 0o755);
}

export class PluginsDesk {
  // `env`: further variables for the test build, such as its short Auto-Lock minute.
  constructor(env = {}) {
    this.root = mkdtempSync(join(tmpdir(), 'tavrenok-plugins-'));
    this.files = join(this.root, 'files');
    this.answers = join(this.root, 'dialog-answers.json');
    this.log = join(this.root, 'dialog-log.jsonl');
    this.opened = join(this.root, 'opened-urls');
    const config = join(this.root, 'config');
    const data = join(this.root, 'data');
    mkdirSync(this.files);
    mkdirSync(config);
    mkdirSync(join(data, 'applications'), { recursive: true });

    // The stand-in browser records each address it is given, one a line.
    const browser = join(this.root, 'stand-in-browser');
    script(browser, `#!/bin/sh\nfor url in "$@"; do printf '%s\\n' "$url" >> '${this.opened}'; done\n`);
    const handled = [...SCHEMES.map((s) => `x-scheme-handler/${s}`), 'text/plain', 'text/html', 'inode/directory'];
    writeFileSync(
      join(data, 'applications', 'tavrenok-stand-in-browser.desktop'),
      [
        '[Desktop Entry]',
        'Type=Application',
        'Name=Stand-in browser',
        `Exec=${browser} %u`,
        `MimeType=${handled.join(';')};`,
        'NoDisplay=true',
        '',
      ].join('\n'),
    );
    writeFileSync(
      join(config, 'mimeapps.list'),
      ['[Default Applications]', ...handled.map((type) => `${type}=tavrenok-stand-in-browser.desktop`), ''].join('\n'),
    );

    this.binary = join(this.root, 'tavrenok-automation');
    script(
      this.binary,
      [
        '#!/bin/sh',
        `export TAVRENOK_TEST_DIALOG_ANSWERS='${this.answers}' TAVRENOK_TEST_DIALOG_LOG='${this.log}'`,
        `export XDG_CONFIG_HOME='${config}' XDG_DATA_HOME='${data}'`,
        ...Object.entries(env).map(([name, value]) => `export ${name}='${value}'`),
        `exec '${required('TAVRENOK_E2E_AUTOMATION')}' "$@"`,
        '',
      ].join('\n'),
    );
  }

  // A session of the test build through the wrapper; its request creates the window "main".
  open() {
    return openWindow(this.binary);
  }

  // The replies the next dialogs give, in order: { dialog, reply }.
  answerNext(...answers) {
    writeFileSync(this.answers, JSON.stringify(answers));
  }

  unusedAnswers() {
    return existsSync(this.answers) ? JSON.parse(readFileSync(this.answers, 'utf8') || '[]') : [];
  }

  // Every dialog the plug-in was asked for: { dialog, arguments, answer: "scripted" | "shown" }.
  dialogs() {
    if (!existsSync(this.log)) return [];
    return readFileSync(this.log, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  }

  openedUrls() {
    return existsSync(this.opened) ? readFileSync(this.opened, 'utf8').split('\n').filter(Boolean) : [];
  }

  // Waits until the stand-in browser has been given `count` addresses in all, or the time is up.
  async waitForOpened(count, timeout = 5000) {
    const end = Date.now() + timeout;
    while (this.openedUrls().length < count && Date.now() < end) await sleep(50);
    return this.openedUrls();
  }

  remove() {
    // The window's web processes may still be writing their caches here just after it closed:
    // a folder that fills again while being emptied is emptied again.
    rmSync(this.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// Calls `fn` of a binding module inside the page: the bindings are the main script's
// dynamically loaded chunks, told apart by the plug-in commands they send.
// Resolves { ok: true, value } or { ok: false, error }.
export async function callBinding(driver, plugin, fn, ...args) {
  return driver.executeAsyncScript(
    `const [plugin, fn, args, built, done] = arguments;
     (async () => {
       const main = new URL(document.querySelector('script[type=module]').src).pathname;
       const text = await (await fetch(main)).text();
       // A name the window does not hold is answered with the page, which sends no plug-in command.
       const names = [...new Set([...(text.match(/index-[\\w-]{8}\\.js/g) ?? []), ...built])];
       for (const name of names) {
         const path = '/assets/' + name;
         if (!(await (await fetch(path)).text()).includes('plugin:' + plugin + '|')) continue;
         const binding = await import(path);
         const value = await binding[fn](...args);
         return value instanceof Uint8Array ? Array.from(value) : value;
       }
       throw new Error('no binding sends plugin:' + plugin);
     })().then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error: error instanceof Error ? error.name + ': ' + error.message : error }));`,
    plugin,
    fn,
    args,
    builtScripts(),
  );
}

// The script names the test build holds, read from the asset table the build packed into it:
// a binding that no screen loads yet is not named by the main script.
function builtScripts() {
  const table = join(dirname(dirname(required('TAVRENOK_E2E_AUTOMATION'))), 'src', 'main', 'embedded_assets.cpp');
  if (!existsSync(table)) return [];
  return [...new Set(readFileSync(table, 'utf8').match(/index-[\w-]{8}\.js/g) ?? [])];
}
