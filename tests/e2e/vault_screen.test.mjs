// The vault screen and the unlocked frame in the real window: a vault created and
// unlocked through the page, the remembered vault across starts, Browse with a scripted
// folder answer, and the side bar of each role. Screenshots of every step, in both
// themes, go to TAVRENOK_E2E_SCREENSHOTS.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key, until } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { ORIGIN, invoke, waitForPage } from './support/window.mjs';

const TIMEOUT = 15000;
const desk = new PluginsDesk();
const vaults = mkdtempSync(join(desk.root, 'vaults-'));
const shots = process.env.TAVRENOK_E2E_SCREENSHOTS;
let driver;

async function start() {
  await driver?.quit();
  driver = await desk.open();
}

before(start);
after(async () => {
  await driver?.quit();
  desk.remove();
});

// --- page helpers ------------------------------------------------------------------------

const quoted = (text) => (text.includes("'") ? `"${text}"` : `'${text}'`);
const byText = (text) => By.xpath(`//*[normalize-space(text())=${quoted(text)}]`);
const button = (label) => By.xpath(`//button[normalize-space()=${quoted(label)}]`);

const waitFor = (locator) => driver.wait(until.elementLocated(locator), TIMEOUT, `no element ${locator}`);
const waitForText = (text) => waitFor(byText(text));

async function waitForHeading(text) {
  await driver.wait(
    async () => (await driver.findElements(By.xpath(`//h2[normalize-space()=${quoted(text)}]`))).length > 0,
    TIMEOUT,
    `no heading ${text}`,
  );
}

async function click(label) {
  await (await waitFor(button(label))).click();
}

async function fill(placeholder, text) {
  const field = await waitFor(By.css(`input[placeholder=${JSON.stringify(placeholder)}]`));
  await field.clear();
  await driver.executeScript(
    'arguments[0].value = ""; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
    field,
  );
  if (text) await field.sendKeys(text);
  return field;
}

const errorText = async () => (await waitFor(By.css('[role=alert]'))).getText();
const noError = async () => (await driver.findElements(By.css('[role=alert]'))).length === 0;
const location = () => driver.executeScript('return location.pathname + location.search');
const storedVault = () => driver.executeScript('return localStorage.getItem("tavrenok:recent-vault")');
const navItems = () =>
  driver.executeScript('return [...document.querySelectorAll("aside nav button")].map((b) => b.textContent)');

async function waitForLocation(path) {
  await driver.wait(async () => (await location()) === path, TIMEOUT, `the address did not become ${path}`);
}

async function loadPage(path = '/') {
  await driver.get(`${ORIGIN}${path}`);
  await waitForPage(driver);
}

async function setTheme(theme) {
  await driver.executeScript('localStorage.setItem("tavrenok:theme", arguments[0])', theme);
}

// Screenshots in the theme in force, then in the other one; the page is not reloaded.
async function screenshot(name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await driver.executeScript('document.getAnimations().forEach((a) => a.finish())');
  for (const theme of ['dark', 'light']) {
    // Two frames, so the picture shows what the page has drawn by now.
    await driver.executeAsyncScript(
      `const [theme, done] = arguments;
      document.documentElement.classList.toggle('light', theme === 'light');
      requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
      theme,
    );
    writeFileSync(join(shots, `${name}-${theme}.png`), await driver.takeScreenshot(), 'base64');
  }
  await driver.executeScript(
    'document.documentElement.classList.toggle("light", localStorage.getItem("tavrenok:theme") === "light")',
  );
}

async function openCreateStep(path) {
  await fill('/path/to/vault or shared folder', path);
  await click('New Vault');
  await waitForHeading('Create New Vault');
}

async function unlockAs(username, passphrase) {
  await waitForHeading('Unlock Vault');
  await fill('Enter your username', username);
  await fill('Enter your passphrase', passphrase);
  await click('Unlock');
}

// --- the tests ---------------------------------------------------------------------------

const teamVault = join(vaults, 'team vault ü');

describe('the vault screen', () => {
  test('a first start shows the select step with no Recent card and no error, and calls nothing', async () => {
    await loadPage('/');
    await waitForHeading('Open or Create a Vault');
    assert.equal((await driver.findElements(byText('Recent'))).length, 0);
    assert.equal(await noError(), true);
    assert.equal(await storedVault(), null);
    await screenshot('01-select');
    await click('Open Vault');
    assert.equal(await errorText(), 'Select a vault folder first');
    await screenshot('02-select-error');
  });

  test('creating a vault refuses a short and a mismatched passphrase, then lands on the dashboard', async () => {
    await loadPage('/');
    await openCreateStep(teamVault);
    await fill('Enter your username', '  Alice ');
    await fill('Set a strong passphrase (min 8 chars)', '1234567');
    await fill('Confirm your passphrase', '1234567');
    await click('Create Vault');
    assert.equal(await errorText(), 'Passphrase must be at least 8 characters');
    assert.equal(existsSync(teamVault), false, 'no call was made');
    await screenshot('03-create-short');

    await fill('Set a strong passphrase (min 8 chars)', 'correct horse');
    await fill('Confirm your passphrase', 'correct horsf');
    await click('Create Vault');
    assert.equal(await errorText(), 'Passphrases do not match');
    assert.equal(existsSync(teamVault), false, 'no call was made');
    await screenshot('04-create-mismatch');

    const confirm = await fill('Confirm your passphrase', 'correct horse');
    await confirm.sendKeys(Key.ENTER);
    await waitForLocation('/dashboard');
    await waitFor(By.css('aside'));
    const user = await driver.executeScript(
      'return [...document.querySelectorAll("aside > div:nth-child(2) span")].map((s) => s.textContent)',
    );
    assert.deepEqual(user, ['alice', 'Admin']);
    assert.equal(
      await driver.executeScript(
        'return document.querySelector("aside > div:nth-child(2) > div:last-child").textContent',
      ),
      teamVault,
    );
    assert.deepEqual(await navItems(), ['Dashboard', 'Configs', 'Search', 'Import', 'Users']);
    assert.ok(existsSync(join(teamVault, '.vault')));
    const stored = JSON.parse(await storedVault());
    assert.deepEqual([stored.path, stored.username], [teamVault, 'alice']);
    await screenshot('05-unlocked-frame');
  });

  test('"Lock Vault" returns to the vault screen at "/", and the back end then refuses', async () => {
    await loadPage('/settings');
    // A reload starts locked: the vault screen at the same address, no command sent.
    assert.equal(await location(), '/settings');
    await driver.wait(async () => (await driver.findElements(By.css('h2'))).length > 0, TIMEOUT);
    await unlockAs('alice', 'correct horse');
    await waitForLocation('/dashboard');
    await click('Settings');
    await waitForLocation('/settings');
    await click('Lock Vault');
    await waitForLocation('/');
    await waitForHeading('Unlock Vault');
    assert.deepEqual(await invoke(driver, 'get_config', { project: 'a', environment: 'b' }), {
      ok: false,
      error: 'Access denied: Vault is locked',
    });
  });

  test('the next start goes straight to the unlock step with the user name filled in', async () => {
    await start();
    await waitForHeading('Unlock Vault');
    const name = await driver.findElement(By.css('input[placeholder="Enter your username"]'));
    assert.equal(await name.getAttribute('value'), 'alice');
    // The step moves the focus once it has drawn.
    await driver.wait(
      async () => (await driver.executeScript('return document.activeElement.id')) === 'passphrase-input',
      TIMEOUT,
      'the passphrase field did not take the focus',
    );
    await screenshot('06-unlock');

    await driver.switchTo().activeElement().sendKeys('wrong passphrase', Key.ENTER);
    assert.equal(await errorText(), 'Invalid passphrase');
    assert.equal(await location(), '/');
    await screenshot('07-unlock-error');
  });

  test('the side bar shows exactly the items of each role', async () => {
    await loadPage('/');
    await unlockAs('alice', 'correct horse');
    await waitForLocation('/dashboard');
    for (const role of ['viewer', 'editor', 'developer']) {
      const added = await invoke(driver, 'add_user', {
        username: `${role}-user`,
        role,
        newPassphrase: `${role} passphrase`,
      });
      assert.equal(added.ok, true, JSON.stringify(added));
    }
    const expected = {
      viewer: ['Dashboard', 'Configs', 'Search'],
      editor: ['Dashboard', 'Configs', 'Search', 'Import'],
      developer: ['Dashboard', 'Configs', 'Search'],
    };
    for (const [role, items] of Object.entries(expected)) {
      await click('Lock Vault');
      await waitForLocation('/');
      await unlockAs(`${role}-user`, `${role} passphrase`);
      await waitForLocation('/dashboard');
      await waitFor(By.css('aside'));
      assert.deepEqual(await navItems(), items, role);
      const labels = await driver.executeScript(
        'return [...document.querySelectorAll("aside > div:last-child button")].map((b) => b.textContent)',
      );
      assert.deepEqual(labels, ['Settings', 'About', 'Lock Vault']);
    }
    await click('Lock Vault');
    await waitForLocation('/');
  });

  test('Browse with a scripted folder picks the path and moves to unlock or create', async () => {
    await loadPage('/');
    await waitForHeading('Unlock Vault');
    await click('Back');
    const fresh = join(vaults, 'picked new');
    mkdirSync(fresh);
    desk.answerNext({ dialog: 'open', reply: fresh });
    await (await waitFor(By.css('button[title=Browse]'))).click();
    await waitForHeading('Create New Vault');
    await waitForText(fresh);
    await screenshot('08-create');
    assert.deepEqual(desk.dialogs().at(-1), {
      dialog: 'open',
      arguments: { options: { directory: true, multiple: false, theme: 'dark' } },
      answer: 'scripted',
    });

    await click('Back');
    desk.answerNext({ dialog: 'open', reply: teamVault });
    await (await waitFor(By.css('button[title=Browse]'))).click();
    await waitForHeading('Unlock Vault');
    await waitForText(teamVault);

    await click('Back');
    desk.answerNext({ dialog: 'open', reply: null });
    await (await waitFor(By.css('button[title=Browse]'))).click();
    await driver.wait(async () => desk.unusedAnswers().length === 0, TIMEOUT);
    await waitForHeading('Open or Create a Vault');
    assert.equal(
      await driver.findElement(By.css('input[placeholder="/path/to/vault or shared folder"]')).getAttribute('value'),
      teamVault,
      'a cancelled picker changes nothing',
    );
  });

  test('"Open Vault" on a folder without a vault stays in the select step', async () => {
    await loadPage('/');
    await waitForHeading('Unlock Vault');
    await click('Back');
    await fill('/path/to/vault or shared folder', join(vaults, 'picked new'));
    await click('Open Vault');
    assert.equal(await errorText(), 'No vault found at this path');
    await waitForHeading('Open or Create a Vault');
  });

  // Root looks into any folder whatever its permissions; a file in the folder's place stops it too.
  test('Open and New Vault on a folder that cannot be looked into name it', async () => {
    const notFolder = join(vaults, 'a file');
    writeFileSync(notFolder, 'not a folder');
    await loadPage('/');
    await waitForHeading('Unlock Vault');
    await click('Back');
    await fill('/path/to/vault or shared folder', notFolder);
    await click('Open Vault');
    assert.equal(await errorText(), `IO error: cannot read the folder ${notFolder}: Not a directory (os error 20)`);
    await waitForHeading('Open or Create a Vault');

    await click('New Vault');
    await waitForHeading('Create New Vault');
    await fill('Enter your username', 'alice');
    await fill('Set a strong passphrase (min 8 chars)', 'passphrase');
    await fill('Confirm your passphrase', 'passphrase');
    await click('Create Vault');
    assert.equal(
      await errorText(),
      `IO error: cannot create the vault in the folder ${notFolder}: Not a directory (os error 20)`,
    );
    await waitForHeading('Create New Vault');
  });

  test('at 900 × 600 every step with its error keeps its submit button reachable', async () => {
    const window = driver.manage().window();
    const before = await window.getRect();
    await window.setRect({ width: 900, height: 600 });
    // Scrolled to, the button lies inside the window and is the element found at its centre.
    const reachable = (label) =>
      driver.executeScript(
        `
      const target = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
      target.scrollIntoView({ block: 'nearest' });
      const box = target.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return box.top >= 0 && box.bottom <= innerHeight && target.contains(hit);`,
        label,
      );
    try {
      await loadPage('/');
      await waitForHeading('Unlock Vault');
      await fill('Enter your passphrase', 'wrong passphrase');
      await click('Unlock');
      assert.equal(await errorText(), 'Invalid passphrase');
      assert.equal(await reachable('Unlock'), true, 'Unlock');
      await screenshot('09-unlock-error-900x600');

      await click('Back');
      await click('New Vault');
      await waitForHeading('Create New Vault');
      await fill('Set a strong passphrase (min 8 chars)', 'short');
      await click('Create Vault');
      assert.equal(await errorText(), 'Passphrase must be at least 8 characters');
      assert.equal(await reachable('Create Vault'), true, 'Create Vault');
      await screenshot('09-create-error-900x600');

      await click('Back');
      await fill('/path/to/vault or shared folder', '   ');
      await click('Open Vault');
      assert.equal(await errorText(), 'Select a vault folder first');
      assert.equal(await reachable('Open Vault'), true, 'Open Vault');
    } finally {
      await window.setRect({ width: before.width, height: before.height });
    }
  });

  test('a remembered folder that no longer holds a vault is forgotten silently', async () => {
    await loadPage('/');
    await waitForHeading('Unlock Vault');
    assert.equal(JSON.parse(await storedVault()).path, teamVault);
    rmSync(teamVault, { recursive: true, force: true });
    await start();
    await driver.wait(async () => (await storedVault()) === null, TIMEOUT, 'the remembered vault was not forgotten');
    await waitForHeading('Open or Create a Vault');
    assert.equal((await driver.findElements(byText('Recent'))).length, 0);
    assert.equal(await noError(), true);
  });

  test('the stored light theme is in force from the first frame', async () => {
    await setTheme('light');
    await loadPage('/');
    const look = await driver.executeScript(`return {
      html: document.documentElement.className,
      background: getComputedStyle(document.body).backgroundColor,
      text: getComputedStyle(document.body).color,
    }`);
    assert.deepEqual(look, { html: 'dark light', background: 'rgb(255, 255, 255)', text: 'rgb(30, 41, 59)' });
    await setTheme('dark');
  });
});
