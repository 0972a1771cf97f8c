// A soak of the real window: round after round, a new vault is created, a configuration
// imported, its Configs page and Advanced Edit opened and the dashboard shown again; a call is
// held unanswered while the page says nothing, and a burst of calls is made while the page
// moves between its routes and reloads. The window's own process must live through it all.
//
// TAVRENOK_E2E_SOAK_ROUNDS sets how many rounds run (2 by default; 50 or more by hand).

import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { By } from 'selenium-webdriver';

import { PluginsDesk } from './plugins_desk.mjs';
import { Screen, TIMEOUT } from './support/page.mjs';
import { invoke } from './support/window.mjs';
import { visibleWindows, waitForWindows, xdotool } from './support/x_windows.mjs';

const ROUNDS = Number(process.env.TAVRENOK_E2E_SOAK_ROUNDS ?? 2);
// The engine keeps the script context it reads the page's messages into for ten idle seconds
// and then makes a new one; a call answered after that was once answered through a context
// the engine had dropped. The held call outlasts that on purpose: the hold is the case itself.
const HOLD_MS = 11000;
const BURST = 40;
const ADMIN = ['soak-admin', 'correct horse battery'];
const HOLD_TITLE = 'Soak hold';

const desk = new PluginsDesk();
const vaults = mkdtempSync(join(desk.root, 'vaults-'));
let driver;
let page;

before(async () => {
  driver = await desk.open();
  page = new Screen(driver);
});

after(async () => {
  await driver?.quit();
  desk.remove();
});

// The vault screen's create step for a new folder: the last round's vault is locked and
// forgotten first, so the screen opens on its first step.
async function createVault(path) {
  await page.load('/');
  assert.equal((await invoke(driver, 'lock_vault', {})).ok, true);
  await driver.executeScript('localStorage.removeItem("tavrenok:recent-vault")');
  await page.load('/');
  await page.waitUntil(async () => (await page.heading('h2')) === 'Open or Create a Vault', 'no first step');
  await page.fill('/path/to/vault or shared folder', path);
  await page.click('New Vault');
  await page.waitUntil(async () => (await page.heading('h2')) === 'Create New Vault', 'no create step');
  await page.fill('Enter your username', ADMIN[0]);
  await page.fill('Set a strong passphrase (min 8 chars)', ADMIN[1]);
  await page.fill('Confirm your passphrase', ADMIN[1]);
  await page.click('Create Vault');
  await page.waitForLocation('/dashboard');
}

async function importFile(round, project, environment) {
  const file = join(desk.files, `soak-${round}.json`);
  const document = { Service: { Name: `soak ${round}`, Workers: round, Hosts: ['a', 'b'] }, Debug: false };
  writeFileSync(file, JSON.stringify(document, null, 2));
  await page.follow('Import', '/import');
  desk.answerNext({ dialog: 'open', reply: file });
  await page.click('Click to select a JSON file');
  await page.waitForText(`soak-${round}.json`);
  await page.fill('e.g. PaymentAPI', project);
  await page.fill('e.g. Production, Development, UAT, Staging', environment);
  await page.click('Store Config', By.xpath('//button[normalize-space()="Store Config"]'));
  assert.equal(await page.status(), `Stored 4 properties for ${project} / ${environment}`);
}

async function openConfigsAndAdvanced(project, environment) {
  await page.follow('Configs', '/configs');
  await page.click(project);
  await (await page.waitFor(By.xpath(`//button[starts-with(normalize-space(), "${environment}")]`))).click();
  await page.waitFor(By.css('[placeholder="Filter properties..."]'));
  await page.click('Advanced');
  await page.waitFor(By.css('textarea'));
  await page.follow('Dashboard', '/dashboard');
}

// A real message dialog, left open while the page makes no call, then closed with Escape from
// the X server's keyboard; the call must still be answered, with the last button.
async function holdACall() {
  desk.answerNext();
  const asked = invoke(driver, 'plugin:dialog|message', { message: 'Held', title: HOLD_TITLE, buttons: 'YesNo' });
  const [id] = await waitForWindows(['--name', `^${HOLD_TITLE}$`], 'the held dialog');
  await sleep(HOLD_MS);
  const answered = asked.then(() => true);
  // A key may reach the dialog before it takes keys: pressed until the call has its answer.
  for (const deadline = Date.now() + TIMEOUT; Date.now() < deadline;) {
    try {
      xdotool('windowfocus', '--sync', id, 'key', 'Escape');
    } catch {
      // gone meanwhile: the answer tells
    }
    if (await Promise.race([answered, sleep(1000, false)])) break;
    if (visibleWindows('--name', `^${HOLD_TITLE}$`).length === 0) break;
  }
  assert.deepEqual(await asked, { ok: true, value: 'No' });
}

// Starts BURST calls at once, without waiting; their answers gather in window.__soakAnswers.
const START_BURST = `
  const [count, project, environment] = arguments;
  const bridge = window.__TAVRENOK__;
  const answers = (window.__soakAnswers = []);
  const calls = [
    () => bridge.invoke('get_session', {}),
    () => bridge.invoke('get_config', { project, environment }),
    () => bridge.invoke('search_configs', { query: 'Workers' }),
    () => bridge.invoke('check_vault', { vaultPath: '/nonexistent' }),
    () => bridge.invoke('plugin:fs|exists', { path: '/nonexistent' }),
  ];
  for (let i = 0; i < count; i += 1) {
    calls[i % calls.length]().then(
      (value) => answers.push({ ok: true, kind: i % calls.length, value }),
      (error) => answers.push({ ok: false, kind: i % calls.length, error: String(error) }));
  }`;

async function burstWhileMoving(project, environment) {
  await driver.executeScript(START_BURST, BURST, project, environment);
  for (const [label, path] of [
    ['Configs', '/configs'],
    ['Search', '/search'],
    ['Import', '/import'],
    ['Dashboard', '/dashboard'],
  ]) {
    await page.follow(label, path);
  }
  await page.waitUntil(
    async () => (await driver.executeScript('return window.__soakAnswers.length')) === BURST,
    'not every call of the burst was answered',
  );
  const answers = await driver.executeScript('return window.__soakAnswers');
  const failed = answers.filter((answer) => !answer.ok);
  assert.deepEqual(failed, [], 'calls of the burst failed');
  const configs = answers.filter((answer) => answer.kind === 1);
  for (const { value } of configs) assert.equal(value.data.Service.Name.startsWith('soak '), true);

  // Then once more, and the page is loaded anew under the calls: their answers reach a page
  // that is gone.
  await driver.executeScript(START_BURST, BURST, project, environment);
  await page.load('/');
}

for (let round = 1; round <= ROUNDS; round += 1) {
  test(`round ${round} of ${ROUNDS}: create, import, Configs, Advanced, dashboard, a held call and a burst`, async () => {
    const project = `Soak${round}`;
    const environment = 'Development';
    await createVault(join(vaults, `vault-${round}`));
    await importFile(round, project, environment);
    await openConfigsAndAdvanced(project, environment);
    await holdACall();
    await burstWhileMoving(project, environment);
    // The window lives on and answers.
    assert.deepEqual(await invoke(driver, 'check_vault', { vaultPath: '/nonexistent' }), { ok: true, value: false });
  });
}
