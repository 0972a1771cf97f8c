// Helpers of the tests that drive the interface's screens in the real window.

import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, error, until } from 'selenium-webdriver';

import { startProgram } from './programs.mjs';
import { ORIGIN, invoke, waitForPage } from './window.mjs';

export const TIMEOUT = 15000;

const quoted = (text) => (text.includes("'") ? `"${text}"` : `'${text}'`);
export const byText = (text) => By.xpath(`//*[normalize-space(text())=${quoted(text)}]`);
export const button = (label) => By.xpath(`//button[normalize-space()=${quoted(label)}]`);
// The routed page beside the side bar.
export const inPage = (locator) => By.xpath(`//aside/following-sibling::*//${locator}`);

// Records the pointer's events from here on and whether each reached arguments[0], with the
// element it reached: its title or tag and its tree row.
const WATCH_POINTER = `
  const watch = (globalThis.pointerWatch ??= { seen: [] });
  watch.target = arguments[0];
  watch.seen = [];
  if (watch.listening) return;
  watch.listening = true;
  const name = (node) => {
    const element = node.closest?.('[title]') ?? node;
    const row = node.closest?.('[data-row]')?.dataset.row;
    return (element.title || element.tagName) + (row === undefined ? '' : \` in row \${row}\`);
  };
  for (const type of ['mousedown', 'mouseup', 'click']) {
    document.addEventListener(type, (event) => watch.seen.push({
      type, at: [event.clientX, event.clientY], reached: name(event.target),
      onTarget: watch.target.contains(event.target),
    }), true);
  }`;

export class Screen {
  constructor(driver) {
    this.driver = driver;
  }

  waitFor(locator, what = `no element ${locator}`) {
    return this.driver.wait(until.elementLocated(locator), TIMEOUT, what);
  }

  waitForText(text) {
    return this.waitFor(byText(text), `no text ${text}`);
  }

  async waitUntil(condition, what) {
    await this.driver.wait(condition, TIMEOUT, what);
  }

  async has(locator) {
    return (await this.driver.findElements(locator)).length > 0;
  }

  // A button the page redraws between finding and clicking is found again.
  async click(label, locator = button(label)) {
    for (let attempt = 1; ; attempt += 1) {
      const target = await this.waitFor(locator, `no button ${label}`);
      try {
        return await target.click();
      } catch (failure) {
        if (!(failure instanceof error.StaleElementReferenceError) || attempt === 3) throw failure;
      }
    }
  }

  // Moves the pointer over `target` until the page has taken the move: WebDriver's actions
  // return before the web process has handled the event, and a crossing event of the real
  // pointer (a dialog closing) can move the hover away again. What the page draws on entering
  // the element is drawn once it counts as hovered.
  async hover(target) {
    await this.waitUntil(async () => {
      await this.driver.actions().move({ origin: target }).perform();
      return this.driver.executeScript('return arguments[0].matches(":hover")', target);
    }, 'the pointer did not reach the element');
  }

  // The Configs page's success line goes four seconds after it came and moves up what stands
  // below it (the tree, Advanced Edit), so a click made there as it goes lands elsewhere. On a
  // loaded machine a test's steps after an export take that long: a click below the line waits
  // for it to go.
  async successLineGone() {
    await this.waitUntil(async () => !(await this.has(By.css('[role=status]'))), 'the success line stayed');
  }

  // A tree row's action as a person reaches it: the row focused, which shows its actions, then
  // the action clicked. The targets of the pointer's events are read back: a click that missed
  // its action is told as such.
  async rowAction(row, title) {
    await this.successLineGone();
    await this.driver.executeScript('arguments[0].focus()', row);
    const action = await row.findElement(By.css(`[title=${JSON.stringify(title)}]`));
    await this.waitUntil(
      async () => (await this.visibility(action)) === 'visible',
      `${title} is not shown in the focused row`,
    );
    await this.driver.executeScript(WATCH_POINTER, action);
    await action.click();
    const seen = await this.driver.executeScript('return globalThis.pointerWatch.seen');
    if (!seen.some((event) => event.type === 'click' && event.onTarget)) {
      throw new Error(`the click on ${title} did not reach it: ${JSON.stringify(seen)}`);
    }
  }

  visibility(element) {
    return this.driver.executeScript('return getComputedStyle(arguments[0]).visibility', element);
  }

  async clickTitled(title) {
    await this.click(title, By.css(`[title=${JSON.stringify(title)}]`));
  }

  async lock() {
    await this.click('Lock Vault');
    await this.waitForLocation('/');
  }

  // Replaces a field's text as a person types it.
  async fill(placeholder, text) {
    const field = await this.waitFor(By.css(`[placeholder=${JSON.stringify(placeholder)}]`), `no field ${placeholder}`);
    await this.driver.executeScript(
      'arguments[0].value = ""; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))',
      field,
    );
    if (text) await field.sendKeys(text);
    return field;
  }

  location() {
    return this.driver.executeScript('return location.pathname + location.search');
  }

  async waitForLocation(path) {
    await this.waitUntil(async () => (await this.location()) === path, `the address did not become ${path}`);
  }

  async load(path = '/') {
    await this.driver.get(`${ORIGIN}${path}`);
    await waitForPage(this.driver);
  }

  // Read in one script, since the page may redraw between finding and reading.
  heading(level = 'h1') {
    return this.driver.executeScript('return document.querySelector(arguments[0])?.textContent ?? null', level);
  }

  // Read as text content: a notice that is still fading in is not yet "visible" to WebDriver.
  // Found and read in one script, so a redrawn notice is never a stale one.
  alert() {
    return this.notice('[role=alert]', 'no error line');
  }

  status() {
    return this.notice('[role=status]', 'no success line');
  }

  notice(selector, what) {
    return this.driver.wait(
      () => this.driver.executeScript('return document.querySelector(arguments[0])?.textContent ?? null', selector),
      TIMEOUT,
      what,
    );
  }

  // Unlocks from a freshly loaded page: the vault screen's unlock step, through "Open Vault"
  // when the vault is not the remembered one.
  async unlock(vaultPath, username, passphrase) {
    await this.load('/');
    const remembered = await this.driver.executeScript(
      'return JSON.parse(localStorage.getItem("tavrenok:recent-vault") ?? "null")?.path ?? null',
    );
    // A remembered vault is checked first and then opens the unlock step by itself.
    const first = remembered === null ? 'Open or Create a Vault' : 'Unlock Vault';
    await this.waitUntil(async () => (await this.heading('h2')) === first, `no step ${first}`);
    if (remembered !== vaultPath) {
      if (remembered !== null) await this.click('Back');
      await this.fill('/path/to/vault or shared folder', vaultPath);
      await this.click('Open Vault');
      await this.waitUntil(async () => (await this.heading('h2')) === 'Unlock Vault', 'no unlock step');
    }
    await this.fill('Enter your username', username);
    await this.fill('Enter your passphrase', passphrase);
    await this.click('Unlock');
    await this.waitForLocation('/dashboard');
  }

  // Follows the side bar to the item labelled `label`.
  async follow(label, path) {
    await this.click(label, By.xpath(`//aside//button[normalize-space()=${quoted(label)}]`));
    await this.waitForLocation(path);
  }

  // A screenshot in each theme, named <name>-<theme>.png; the stored theme is put back.
  async screenshot(name) {
    const shots = process.env.TAVRENOK_E2E_SCREENSHOTS;
    if (!shots) return;
    mkdirSync(shots, { recursive: true });
    // Endless animations (a locked badge's padlock) cannot be finished.
    await this.driver.executeScript(`document.getAnimations()
      .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity).forEach((a) => a.finish())`);
    for (const theme of ['dark', 'light']) {
      await this.driver.executeAsyncScript(
        `const [theme, done] = arguments;
        document.documentElement.classList.toggle('light', theme === 'light');
        requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
        theme,
      );
      writeFileSync(join(shots, `${name}-${theme}.png`), await this.driver.takeScreenshot(), 'base64');
    }
    await this.driver.executeScript(
      'document.documentElement.classList.toggle("light", localStorage.getItem("tavrenok:theme") === "light")',
    );
  }

  // Runs `body` with the window at `width` × `height`, then gives it its size back.
  async atSize(width, height, body) {
    const window = this.driver.manage().window();
    const before = await window.getRect();
    await window.setRect({ width, height });
    try {
      return await body();
    } finally {
      await window.setRect({ width: before.width, height: before.height });
    }
  }
}

// What the X server's clipboard holds, read from outside the page; null when nobody holds it.
export function xClipboard() {
  try {
    return execFileSync('xclip', ['-selection', 'clipboard', '-o'], { encoding: 'utf8', timeout: 5000 });
  } catch {
    return null;
  }
}

// Puts `text` on the X clipboard as another program does (xclip, in the foreground, ended with
// the test `t` unless it has lost the clipboard before) and resolves once the X server hands it out.
export async function holdXClipboard(t, folder, text) {
  const file = join(folder, 'clipboard-text');
  writeFileSync(file, text);
  startProgram(t, 'xclip', ['-selection', 'clipboard', '-quiet', '-i', file]);
  const deadline = Date.now() + TIMEOUT;
  while (xClipboard() !== text) {
    if (Date.now() > deadline) throw new Error('xclip did not take the clipboard');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A window of `desk`'s test build and its screen; `previous`, a driver, is ended first.
export async function openScreen(desk, previous) {
  await previous?.quit();
  const driver = await desk.open();
  return { driver, screen: new Screen(driver) };
}

// Makes a vault through the commands: its first admin, further users and stored configs,
// as { username, role, passphrase } and { project, environment, json }. Leaves it locked.
export async function prepareVault(driver, vaultPath, admin, { users = [], configs = [] } = {}) {
  const must = async (command, args) => {
    const reply = await invoke(driver, command, args);
    if (!reply.ok) throw new Error(`${command} failed: ${reply.error}`);
    return reply.value;
  };
  await must('init_vault', { vaultPath, username: admin.username, passphrase: admin.passphrase });
  for (const { project, environment, json } of configs) {
    await must('store_config', { project, environment, jsonContent: JSON.stringify(json) });
  }
  for (const { username, role, passphrase } of users) {
    await must('add_user', { username, role, newPassphrase: passphrase });
  }
  await must('lock_vault', {});
}
