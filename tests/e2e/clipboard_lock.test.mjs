// The desktop clipboard and the lock in the real window: no page reads the clipboard, a
// foreign page cannot write it, the program's own copy is cleared on "Lock Vault" and on the
// window's close unless something else was copied since, and neither "Lock Vault" nor the
// close waits for a command that does not end (a configuration file replaced by a pipe).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, readdirSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { Screen, holdXClipboard, prepareVault, xClipboard } from './support/page.mjs';
import { isRunning, startProgram } from './support/programs.mjs';
import { ORIGIN, openWindow, waitForPage } from './support/window.mjs';

const folder = mkdtempSync(join(tmpdir(), 'tavrenok-clipboard-'));
const vault = join(folder, 'vault');
const alice = { username: 'alice', passphrase: 'correct horse' };
const SECRET = { host: 'db.internal', password: 'pr0d-s3cret' };
const OUTSIDE = 'copied by another program';
const FOREIGN = 'data:text/html,<!doctype html><title>foreign</title><p id="p">foreign text</p>';
const pidFile = join(folder, 'pid');
let driver;
let page;

before(async () => {
  // The window's process id, for the close from outside.
  const launcher = join(folder, 'launch');
  writeFileSync(launcher, `#!/bin/sh\necho $$ > '${pidFile}'\nexec '${process.env.TAVRENOK_E2E_AUTOMATION}' "$@"\n`);
  chmodSync(launcher, 0o755);
  driver = await openWindow(launcher);
  page = new Screen(driver);
  await prepareVault(driver, vault, alice, { configs: [{ project: 'api', environment: 'prod', json: SECRET }] });
});
after(async () => {
  await driver?.quit();
  rmSync(folder, { recursive: true, force: true });
});

// Posts `message` to the window's clipboard handler from the page shown: 'ok' or the refusal.
const postToClipboard = (message) =>
  driver.executeAsyncScript(
    `const [message, done] = arguments;
     window.webkit.messageHandlers.tavrenokClipboard.postMessage(message).then(() => done('ok'), (e) => done(String(e.message ?? e)));`,
    message,
  );

const waitForXClipboard = (expected, what) => page.waitUntil(async () => xClipboard() === expected, what);

async function openProd() {
  await page.unlock(vault, alice.username, alice.passphrase);
  await page.follow('Configs', '/configs');
  await page.click('api');
  await (await page.waitFor(By.xpath('//button[starts-with(normalize-space(), "Prod")]'))).click();
  await page.waitForLocation('/configs?project=api&env=prod');
  await page.waitFor(By.xpath('//*[normalize-space(text())="password"]'));
}

const holdsSecret = () => {
  try {
    return JSON.stringify(JSON.parse(xClipboard())) === JSON.stringify(SECRET);
  } catch {
    return false;
  }
};

async function copyAll() {
  await page.clickTitled('Copy all as JSON');
  await page.waitUntil(async () => holdsSecret(), '"Copy all" did not reach the clipboard');
}

const vaultScreenShown = async () => (await page.location()) === '/' && (await page.heading('h2')) === 'Unlock Vault';

// The vault screen at "/" without the side bar, at whichever step: behind a command that has
// not ended, the check of the remembered vault waits too, so it may still offer the first step.
const lockedScreenShown = () =>
  driver.executeScript(`return location.pathname === '/' && !document.querySelector('aside')
    && ['Open or Create a Vault', 'Unlock Vault'].includes(document.querySelector('h2')?.textContent)`);

describe('no page reads the clipboard', () => {
  for (const [name, url] of [["the application's page", `${ORIGIN}/`]]) {
    test(`${name} gets nothing of another program's text by paste or readText`, async (t) => {
      await holdXClipboard(t, folder, OUTSIDE);
      await driver.get(url);
      await waitForPage(driver);
      const got = await driver.executeAsyncScript(`const done = arguments[0];
        const area = document.createElement('textarea');
        document.body.append(area);
        area.focus();
        let pasted;
        try { pasted = document.execCommand('paste'); } catch (e) { pasted = 'threw ' + e.name; }
        const seen = { pasted, text: area.value };
        const clipboard = navigator.clipboard;
        if (!clipboard) return done({ ...seen, read: 'no clipboard interface' });
        clipboard.readText().then((read) => done({ ...seen, read }), (e) => done({ ...seen, read: 'refused ' + e.name }));`);
      assert.equal(got.text, '', 'paste put the text into the field');
      assert.notEqual(got.read, OUTSIDE, 'readText gave the text');
      assert.ok(!String(got.read).includes(OUTSIDE));
      assert.equal(xClipboard(), OUTSIDE);
    });
  }

  // The window refuses to load any other address, so no foreign page is there to paste or copy;
  // the handler's refusal of one is judged by the bridge's own origin check.
  test('no foreign page comes in to reach the clipboard: its load is refused and the X clipboard is as it was', async (t) => {
    await holdXClipboard(t, folder, OUTSIDE);
    await driver.get(`${ORIGIN}/`);
    await waitForPage(driver);
    await driver.manage().setTimeouts({ pageLoad: 3000 });
    try {
      await driver.get(FOREIGN).catch(() => {});
    } finally {
      await driver.manage().setTimeouts({ pageLoad: 300000 });
    }
    assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
    assert.equal(await driver.executeScript('return document.getElementById("p")'), null);
    assert.equal(xClipboard(), OUTSIDE);
  });
});

describe("the program's copy does not outlive the session", () => {
  test('"Lock Vault" clears what "Copy all" put on the clipboard', async () => {
    await openProd();
    await copyAll();
    await page.click('Lock Vault');
    await waitForXClipboard(null, 'the copied configuration is still on the clipboard');
    // The screen's own check of the remembered vault may still be on its way to the unlock step.
    await page.waitUntil(vaultScreenShown, 'the vault screen was not shown');
  });

  test('"Lock Vault" leaves alone what another program copied since', async (t) => {
    await openProd();
    await copyAll();
    await holdXClipboard(t, folder, OUTSIDE);
    await page.click('Lock Vault');
    await page.waitUntil(vaultScreenShown, 'the vault screen was not shown');
    // Answered after the lock's own clear, which came first on the same channel.
    assert.equal(await postToClipboard(null), 'ok');
    assert.equal(xClipboard(), OUTSIDE);
  });
});

describe('a command that does not end', () => {
  test('"Lock Vault" shows the vault screen within 2 s while get_config reads a pipe', async () => {
    await openProd();
    const environment = join(vault, '.vault', 'configs', 'api', 'prod');
    for (const name of readdirSync(environment).filter((n) => n.endsWith('.enc'))) {
      unlinkSync(join(environment, name));
      execFileSync('mkfifo', [join(environment, name)]);
    }
    await page.clickTitled('Refresh');
    await page.click('Lock Vault');
    await driver.wait(lockedScreenShown, 2000, 'the vault screen was not shown within 2 s');
  });

  test('closing the window ends the process, clears its copy and exits', async (t) => {
    // The clipboard holds the program's text, and the pipe's read may still be running.
    assert.equal(await postToClipboard('copied just before the close'), 'ok');
    await waitForXClipboard('copied just before the close', 'the copy did not reach the clipboard');
    const pid = Number(readFileSync(pidFile, 'utf8'));
    const closer = startProgram(t, process.env.TAVRENOK_E2E_CLOSE_WINDOW, [String(pid), '30']);
    assert.equal((await closer.exited).code, 0, 'the window was not asked to close');
    // The wait is bounded well above the program's own second, so a loaded machine does not fail it.
    await page.waitUntil(async () => !isRunning(pid), 'the process outlived its closed window');
    assert.equal(xClipboard(), null);
  });
});
