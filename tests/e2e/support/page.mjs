// Helpers for driving the unlocked page in the real window: finding and filling its
// controls, unlocking a vault through the vault screen, reading the X clipboard, and
// screenshots in both themes.

import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, until } from 'selenium-webdriver';

import { ORIGIN, waitForPage } from './window.mjs';

export const TIMEOUT = 15000;

const quoted = (text) => (text.includes("'") ? `"${text}"` : `'${text}'`);
export const byText = (text) => By.xpath(`//*[normalize-space(text())=${quoted(text)}]`);
export const button = (label) => By.xpath(`//button[normalize-space()=${quoted(label)}]`);

export class Page {
  constructor(driver) {
    this.driver = driver;
  }

  waitFor(locator, message = `no element ${locator}`) {
    return this.driver.wait(until.elementLocated(locator), TIMEOUT, message);
  }

  async waitUntil(condition, message) {
    await this.driver.wait(condition, TIMEOUT, message);
  }

  async click(label) {
    await (await this.waitFor(button(label))).click();
  }

  async clickTitled(title) {
    await (await this.waitFor(By.css(`[title=${JSON.stringify(title)}]`))).click();
  }

  async fill(placeholder, text) {
    const field = await this.waitFor(By.css(`[placeholder=${JSON.stringify(placeholder)}]`));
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

  async errorText() {
    return (await this.waitFor(By.css('[role=alert]'))).getText();
  }

  async noError() {
    return (await this.driver.findElements(By.css('[role=alert]'))).length === 0;
  }

  // Unlocks through the vault screen; a remembered vault leads to the unlock step by itself.
  async unlock(vaultPath, username, passphrase) {
    await this.waitFor(By.css('h2'), 'no vault screen');
    const remembered = await this.driver.executeScript('return localStorage.getItem("tavrenok:recent-vault")');
    if (JSON.parse(remembered ?? 'null')?.path !== vaultPath) {
      await this.fill('/path/to/vault or shared folder', vaultPath);
      await this.click('Open Vault');
    }
    await this.waitFor(By.xpath("//h2[normalize-space()='Unlock Vault']"));
    await this.fill('Enter your username', username);
    await this.fill('Enter your passphrase', passphrase);
    await this.click('Unlock');
    await this.waitForLocation('/dashboard');
  }

  async lock() {
    await this.click('Lock Vault');
    await this.waitForLocation('/');
  }

  async setWindowSize(width, height) {
    await this.driver.manage().window().setRect({ width, height });
    await this.waitUntil(
      async () => (await this.driver.executeScript('return [innerWidth, innerHeight]')).join() === `${width},${height}`,
      `the page did not become ${width} × ${height}`,
    );
  }

  // Screenshots in the dark theme and then the light one; the page is not reloaded.
  async screenshot(name) {
    const shots = process.env.TAVRENOK_E2E_SCREENSHOTS;
    if (!shots) return;
    mkdirSync(shots, { recursive: true });
    // Endless animations (the padlock's shimmer) cannot be finished.
    await this.driver.executeScript(`document.getAnimations()
      .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity).forEach((a) => a.finish())`);
    for (const theme of ['dark', 'light']) {
      await this.driver.executeAsyncScript(`const [theme, done] = arguments;
        document.documentElement.classList.toggle('light', theme === 'light');
        requestAnimationFrame(() => requestAnimationFrame(() => done()));`, theme);
      writeFileSync(join(shots, `${name}-${theme}.png`), await this.driver.takeScreenshot(), 'base64');
    }
    await this.driver.executeScript(
      'document.documentElement.classList.toggle("light", localStorage.getItem("tavrenok:theme") === "light")');
  }
}

// What the X server's clipboard holds, read from outside the page.
export function xClipboard() {
  try {
    return execFileSync('xclip', ['-selection', 'clipboard', '-o'], { encoding: 'utf8', timeout: 5000 });
  } catch {
    return null;
  }
}
