// The window, its page under the content-security policy, and the command bridge.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ORIGIN, invoke, invokeWithBytes, openWindow, waitForPage } from './support/window.mjs';

let driver;

// A load the window refuses never finishes: WebDriver is let wait for it only a short while.
async function refusedLoad(load) {
  await driver.manage().setTimeouts({ pageLoad: 3000 });
  try {
    await load().catch(() => {});
  } finally {
    await driver.manage().setTimeouts({ pageLoad: 300000 });
  }
}

before(async () => {
  driver = await openWindow();
});
after(async () => {
  await driver?.quit();
});

describe('the page', () => {
  test('loads from the application origin under the policy and its main script runs', async () => {
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
    assert.equal(await driver.getTitle(), 'Tavrenok');
    const scripts = await driver.executeScript(
      'return [...document.querySelectorAll("script[type=module]")].map((s) => new URL(s.src).pathname)',
    );
    assert.equal(scripts.length, 1);
    assert.match(scripts[0], /^\/assets\/index-[\w-]{8}\.js$/);
    const ownStyles = await driver.executeScript(
      `return [...document.styleSheets].some((s) => s.href?.startsWith('${ORIGIN}/assets/') && s.cssRules.length > 0)`,
    );
    assert.equal(ownStyles, true, 'the style sheet loads under the policy');
  });

  test('a reload at /configs with its query is refused: the page and its address stay', async () => {
    await driver.get(`${ORIGIN}/configs?project=a&env=b`);
    await waitForPage(driver);
    await driver.executeScript('window.__samePage = true');
    await refusedLoad(() => driver.navigate().refresh());
    const page = await driver.executeScript('return [location.pathname + location.search, window.__samePage === true]');
    assert.deepEqual(page, ['/configs?project=a&env=b', true]);
  });

  for (const path of ['/configs?project=a&env=b', '/settings', '/dashboard/', '/no/such/page']) {
    test(`a load of ${path} is answered with the page`, async () => {
      await driver.get(`${ORIGIN}${path}`);
      await waitForPage(driver);
      const page = await driver.executeScript(
        'return { lang: document.documentElement.lang, root: !!document.getElementById("root"), path: location.pathname + location.search }',
      );
      assert.equal(page.lang, 'en');
      assert.equal(page.root, true);
    });
  }

  test('an inline script and a script from another origin are refused', async () => {
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    const outcome = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective + ' ' + e.blockedURI));
      const inline = document.createElement('script');
      inline.textContent = 'window.__inlineRan = true;';
      document.head.appendChild(inline);
      const remote = document.createElement('script');
      remote.src = 'https://scripts.example.com/remote.js';
      remote.onload = () => { window.__remoteRan = true; };
      document.head.appendChild(remote);
      setTimeout(() => done({ inline: !!window.__inlineRan, remote: !!window.__remoteRan, violations }), 500);`);
    assert.equal(outcome.inline, false);
    assert.equal(outcome.remote, false);
    assert.ok(
      outcome.violations.some((v) => /^script-src(-elem)? inline$/.test(v)),
      outcome.violations.join(', '),
    );
    assert.ok(
      outcome.violations.some((v) => /^script-src(-elem)? https:\/\/scripts\.example\.com/.test(v)),
      outcome.violations.join(', '),
    );
  });

  test('the policy header extends script-src by the four script hashes, each the digest of its script', async () => {
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    const seen = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const page = await fetch('/index.html');
        const policy = page.headers.get('content-security-policy');
        const main = new URL(document.querySelector('script[type=module]').src).pathname;
        const mainText = await (await fetch(main)).text();
        // The main script names the three bindings it loads on demand.
        const bindings = [...new Set(mainText.match(/index-[\\w-]{8}\\.js/g) ?? [])].map((n) => '/assets/' + n);
        const digest = async (path) => {
          const bytes = await (await fetch(path)).arrayBuffer();
          const sum = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
          return "'sha256-" + btoa(String.fromCharCode(...sum)) + "'";
        };
        const scripts = {};
        for (const path of [main, ...bindings]) scripts[path] = await digest(path);
        const scriptPolicy = (await fetch(main)).headers.get('content-security-policy');
        done({ policy, main, scripts, scriptPolicy });
      })().catch((e) => done({ error: String(e) }));`);
    assert.equal(seen.error, undefined);
    assert.equal(seen.scriptPolicy, null, 'scripts are sent without a policy header');

    const directives = seen.policy.split('; ');
    assert.deepEqual(
      directives.map((d) => d.split(' ')[0]),
      ['default-src', 'style-src', 'font-src', 'script-src'],
    );
    assert.equal(directives[0], "default-src 'self'");
    assert.match(directives[1], /^style-src 'self' 'unsafe-inline' https:\/\/\S+$/);
    assert.match(directives[2], /^font-src 'self' https:\/\/\S+$/);

    const [name, self, ...hashes] = directives[3].split(' ');
    assert.equal(name, 'script-src');
    assert.equal(self, "'self'");
    assert.equal(hashes.length, 4);
    for (const hash of hashes) assert.equal(hash.length, 53);
    assert.deepEqual([...hashes].sort(), Object.values(seen.scripts).sort());
    assert.equal(hashes[2], seen.scripts[seen.main], 'the main script is third: dialog, file system, main, opener');
  });
});

describe('the command bridge', () => {
  let folder;
  before(() => {
    folder = mkdtempSync(join(tmpdir(), 'tavrenok-e2e-'));
  });
  after(() => rmSync(folder, { recursive: true, force: true }));

  test('check_vault answers from the dispatcher, before and after a vault is made there', async () => {
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    assert.deepEqual(await invoke(driver, 'check_vault', { vaultPath: folder }), { ok: true, value: false });
    const made = await invoke(driver, 'init_vault', { vaultPath: folder, username: 'Ada', passphrase: 'long enough' });
    assert.equal(made.ok, true, JSON.stringify(made));
    assert.equal(made.value.user.username, 'ada');
    assert.deepEqual(await invoke(driver, 'check_vault', { vaultPath: folder }), { ok: true, value: true });
    assert.deepEqual(await invoke(driver, 'lock_vault'), { ok: true, value: null });
  });

  test('a decoding failure of the dispatcher comes back as its text', async () => {
    assert.deepEqual(await invoke(driver, 'check_vault', {}), {
      ok: false,
      error: 'invalid args `vaultPath` for command `check_vault`: command check_vault missing required key vaultPath',
    });
    assert.deepEqual(await invokeWithBytes(driver, 'check_vault', [1, 2, 3]), {
      ok: false,
      error:
        'invalid args `vaultPath` for command `check_vault`: command check_vault expected a value for key vaultPath but the IPC call used a bytes payload',
    });
  });

  const refusals = [
    ['plugin:dialog|confirm', 'Command plugin:dialog|confirm not allowed by ACL'],
    ['plugin:opener|open_path', 'Command plugin:opener|open_path not allowed by ACL'],
    ['plugin:fs|rename', 'Command plugin:fs|rename not allowed by ACL'],
    ['plugin:nothing|here', 'Command plugin:nothing|here not allowed by ACL'],
    ['no_such_command', 'Command no_such_command not found'],
    ['Check_Vault', 'Command Check_Vault not found'],
    ['plugin:app|version', 'Command plugin:app|version not found'],
    ['plugin:window|title', 'Command plugin:window|title not found'],
  ];
  for (const [command, error] of refusals) {
    test(`${command} is refused with "${error}"`, async () => {
      assert.deepEqual(await invoke(driver, command, { message: 'x' }), { ok: false, error });
    });
  }
});

// Posts one message straight to the bridge's handler, as any script of the page could.
function postRaw(message) {
  return driver.executeAsyncScript(
    `const [message, done] = arguments;
     const deep = (n) => '['.repeat(n) + ']'.repeat(n);
     const parsed = { ...message, headers: message.headers === 'deep' ? '{"a":' + deep(60000) + '}' : message.headers };
     // The bridge answers as the rejection's text: "tavrenok:ok:json:…" or "tavrenok:error:json:…".
     window.webkit.messageHandlers.tavrenok.postMessage(parsed).then(
       (answer) => done({ failed: 'answered with a value: ' + String(answer) }),
       (error) => {
         const found = /^tavrenok:(ok|error):json:/.exec(error.message);
         done(found ? { ok: found[1] === 'ok', value: error.message.slice(found[0].length) } : { failed: String(error) });
       });`,
    message,
  );
}

describe('what the page sends the bridge', () => {
  // The bridge's refusal of a foreign page's calls is the shell suite's; the window never shows one.
  test('no foreign page comes into the window: a load of another address is refused and the bridge stays', async () => {
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    await driver.executeScript('window.__samePage = true');
    await refusedLoad(() => driver.get('data:text/html,<!doctype html><title>dropped</title>'));
    assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
    assert.equal(await driver.executeScript('return window.__samePage === true'), true);
    assert.deepEqual(await invoke(driver, 'check_vault', { vaultPath: '/nonexistent' }), { ok: true, value: false });
  });

  const cases = [
    ['headers nested 60,000 levels', 'deep', /^"Malformed bridge call: headers: /],
    ['a header that is not a text', '{"path":{"a":1}}', /^"Malformed bridge call: header path is not a string"$/],
  ];
  for (const [name, headers, error] of cases) {
    test(`the application's page sending ${name} gets an error reply, and the window lives on`, async () => {
      await driver.get(`${ORIGIN}/`);
      await waitForPage(driver);
      const answer = await postRaw({ command: 'plugin:fs|read_text_file', json: '{"path":"/etc/hostname"}', headers });
      assert.equal(answer.ok, false);
      assert.match(answer.value, error);
      assert.deepEqual(await invoke(driver, 'check_vault', { vaultPath: '/nonexistent' }), { ok: true, value: false });
    });
  }
});

describe('the window', () => {
  test('opens at 1200 x 800 and cannot be made smaller than 900 x 600, nor is it limited above', async () => {
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    const inner = () => driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(await inner(), [1200, 800]);

    await driver.manage().window().setRect({ width: 400, height: 300 });
    const small = await inner();
    assert.ok(small[0] >= 900 && small[1] >= 600, `shrunk to ${small}`);
    assert.deepEqual(small, [900, 600]);

    await driver.manage().window().setRect({ width: 1500, height: 950 });
    assert.deepEqual(await inner(), [1500, 950]);
  });
});
