import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { damagedTitle, repairHint } from '../src/lib/damaged.js';
import { discardQuestion, keepQuestion, removalQuestion, savedAt } from '../src/lib/otherVersions.js';
import { shownParts } from '../src/pages/configs/shownParts.js';
import { replaceQuestion, replacedBy } from '../src/pages/import/importForm.js';
import { startPage, unlockThroughScreen, unlockedAt, user, waitForPath } from './app_harness.jsx';
import { answersLanded, removeBridge } from './bridge_stub.js';

const damagedText = 'Config Billing / dev cannot be opened: the file is damaged or belongs elsewhere';
const good = { id: 'c1', updated_at: '2026-12-16T03:05:40+00:00', property_count: 2 };
const damagedReply = (versions) => ({
  project: 'Billing',
  environment: 'dev',
  damaged: damagedText,
  other_versions: versions,
});
const documentReply = (versions, updatedAt) => ({
  project: 'Billing',
  environment: 'dev',
  data: { host: 'db', port: 5432 },
  flattened: { host: 'db', port: 5432 },
  property_count: 2,
  updated_at: updatedAt,
  other_versions: versions,
});
const listed = (dev) => [
  { name: 'Billing', created_at: '2026-11-20T08:30:00Z', environments: [dev, { name: 'prod', property_count: 3 }] },
];
const damagedList = listed({ name: 'dev', property_count: 0, other_versions: 1, damaged: true });
const repairedList = listed({ name: 'dev', property_count: 2, other_versions: 0 });

describe('what the Configs page draws', () => {
  const whole = documentReply([], '2026-12-16T04:00:00+00:00');
  const damaged = damagedReply([good]);
  const parts = (tree, filter, editable, advanced, files, remove, resolve) => ({
    tree,
    filter,
    editable,
    advanced,
    files,
    remove,
    resolve,
  });

  it.each([
    ['a whole config, admin', whole, false, 'admin', parts(true, true, true, true, true, true, true)],
    ['a whole config, editor', whole, false, 'editor', parts(true, true, true, true, true, false, true)],
    ['a whole config, viewer', whole, false, 'viewer', parts(true, true, false, false, true, false, false)],
    ['a version over a whole config, editor', whole, true, 'editor', parts(true, true, false, true, true, false, true)],
    ['a damaged config, admin', damaged, false, 'admin', parts(false, false, false, false, false, true, true)],
    ['a damaged config, editor', damaged, false, 'editor', parts(false, false, false, false, false, false, true)],
    [
      'a version over a damaged config, admin',
      damaged,
      true,
      'admin',
      parts(true, true, false, false, false, true, true),
    ],
  ])('%s', (_, config, viewing, role, expected) => {
    const { damaged: text, counts, ...drawn } = shownParts(config, viewing, role);
    expect(drawn).toEqual(expected);
    expect([text, counts]).toEqual(config === damaged ? [damagedText, false] : [null, true]);
  });

  it.each([
    [1, 'admin', 'Keep one of its other versions to repair it.'],
    [2, 'editor', 'Keep one of its other versions to repair it.'],
    [0, 'admin', 'Import a file to replace it, or delete it.'],
    [0, 'editor', 'An admin can import a file to replace it, or delete it.'],
  ])('with %i other versions, an %s reads how to repair it', (versions, role, hint) => {
    expect(repairHint(versions, role)).toBe(hint);
  });
});

describe('an import over a damaged config', () => {
  it.each([
    [
      damagedList,
      'Replace the damaged "dev" config of "Billing"? Its file cannot be opened; the imported file will replace it.',
    ],
    [
      repairedList,
      'Replace the "dev" config of "Billing"? It holds 2 properties, which the imported file will replace.',
    ],
  ])('asks with what it replaces', (projects, question) => {
    expect(replaceQuestion(replacedBy(projects, 'billing', 'DEV'))).toBe(question);
  });
});

beforeEach(() => localStorage.clear());
afterEach(removeBridge);

const sent = (calls, command) => calls.filter((call) => call.command === command).map((call) => call.args);
const questions = (calls) => sent(calls, 'plugin:dialog|message').map((args) => args.message);
const damagedRegion = () => screen.queryByRole('region', { name: 'Damaged config' });
const versionsRegion = () => screen.getByRole('region', { name: 'Other versions' });
const badge = (name) => screen.getAllByRole('button').find((button) => button.textContent.startsWith(name));
const marked = (element) => within(element).queryByTitle(damagedTitle) !== null;

// The vault as the back end holds it: Billing / dev damaged with one good version beside it,
// until a keep makes that version the configuration.
function folder() {
  const state = { config: damagedReply([good]), projects: damagedList };
  const table = {
    get_config: ({ version }) =>
      version === undefined ? state.config : { ...documentReply([good], good.updated_at), other_versions: undefined },
    resolve_version: ({ keep }) => {
      state.config = keep ? documentReply([], '2026-12-17T08:00:00+00:00') : damagedReply([]);
      state.projects = keep
        ? repairedList
        : listed({ name: 'dev', property_count: 0, other_versions: 0, damaged: true });
      return state.config;
    },
    get_session: () => ({ user: user(state.role), projects: state.projects }),
    delete_environment: [],
    'plugin:dialog|message': 'Yes',
  };
  return { state, table };
}

async function damagedPage(role) {
  const { state, table } = folder();
  state.role = role;
  const calls = await unlockedAt(role, '/configs?project=Billing&env=dev', { projects: damagedList, table });
  await screen.findByRole('region', { name: 'Damaged config' });
  return { calls, state };
}

describe('the dashboard', () => {
  it('marks the damaged environment only, and its badge opens it', async () => {
    const { state, table } = folder();
    state.role = 'editor';
    startPage('/', { check_vault: true, unlock_vault: { user: user('editor'), projects: damagedList }, ...table });
    await unlockThroughScreen('/vaults/team', 'alice', 'secret');
    await waitForPath('/dashboard');
    const card = (await screen.findByText('Billing', { selector: 'h3' })).closest('article');
    const [dev, prod] = within(card).getAllByRole('button');
    expect([dev.textContent, prod.textContent]).toEqual(['DevDamaged', 'Prod(3)']);
    expect([marked(dev), marked(prod)]).toEqual([true, false]);
    expect(within(dev).getByLabelText('1 other version')).toBeTruthy();
    fireEvent.click(dev);
    await waitForPath('/configs');
    expect(window.location.search).toBe('?project=Billing&env=dev');
    expect(
      (await within(await screen.findByRole('region', { name: 'Damaged config' })).findByRole('alert')).textContent,
    ).toBe(damagedText);
  });
});

describe('the Configs page for a damaged config', () => {
  it.each([
    ['admin', true],
    ['editor', false],
  ])('an %s reads its text in place of the tree, and only what can work is offered', async (role, remove) => {
    await damagedPage(role);
    expect(within(damagedRegion()).getByRole('alert').textContent).toBe(damagedText);
    expect(within(damagedRegion()).getByText('Keep one of its other versions to repair it.')).toBeTruthy();
    expect(screen.queryByText(/^\d+ properties$/)).toBeNull();
    expect(screen.queryByPlaceholderText('Filter properties...')).toBeNull();
    for (const title of ['Copy all as JSON', 'Export — choose folder and filename', 'Edit value'])
      expect(screen.queryByTitle(title)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Advanced' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Download' })).toBeNull();
    expect(screen.getByTitle('Refresh')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Delete entire config' }) !== null).toBe(remove);
    expect(
      within(versionsRegion()).getByText(`Another version saved ${savedAt(good)} (2 properties) is in the vault.`),
    );
    expect(marked(badge('Dev'))).toBe(true);
  });

  it('View shows the version read only, beneath the damaged text', async () => {
    const { calls } = await damagedPage('admin');
    fireEvent.click(within(versionsRegion()).getByRole('button', { name: 'View' }));
    await screen.findByText('host');
    expect(sent(calls, 'get_config').at(-1)).toEqual({ project: 'Billing', environment: 'dev', version: 'c1' });
    expect(within(versionsRegion()).getByText(`Showing the version saved ${savedAt(good)} (2 properties), read only.`));
    expect(damagedRegion()).not.toBeNull();
    expect(screen.queryByTitle('Edit value')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Advanced' })).toBeNull();
    expect(screen.getByPlaceholderText('Filter properties...')).toBeTruthy();
    fireEvent.click(within(versionsRegion()).getByRole('button', { name: 'Show current' }));
    await waitFor(() => expect(screen.queryByText('host')).toBeNull());
    expect(damagedRegion()).not.toBeNull();
  });

  it.each(['admin', 'editor'])(
    'Keep this version asks, sends no time, and shows the repaired config with the marks gone (%s)',
    async (role) => {
      const { calls } = await damagedPage(role);
      fireEvent.click(within(versionsRegion()).getByRole('button', { name: 'Keep this version' }));
      await screen.findByText('2 properties');
      expect(questions(calls)).toEqual([keepQuestion('Billing', 'dev', good, true)]);
      expect(sent(calls, 'resolve_version')).toStrictEqual([
        { project: 'Billing', environment: 'dev', id: 'c1', keep: true },
      ]);
      expect(damagedRegion()).toBeNull();
      expect(screen.queryByRole('region', { name: 'Other versions' })).toBeNull();
      expect(screen.getByText('host')).toBeTruthy();
      expect(screen.getAllByTitle('Edit value').length).toBeGreaterThan(0);
      expect(screen.getByRole('button', { name: 'Advanced' })).toBeTruthy();
      await waitFor(() => expect(marked(badge('Dev'))).toBe(false));
      expect(badge('Dev').textContent).toBe('Dev(2)');
    },
  );

  it('Discard asks, sends no time, and the damaged text stays with how else to repair it', async () => {
    const { calls } = await damagedPage('admin');
    fireEvent.click(within(versionsRegion()).getByRole('button', { name: 'Discard' }));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Other versions' })).toBeNull());
    expect(questions(calls)).toEqual([discardQuestion('Billing', 'dev', good, true)]);
    expect(sent(calls, 'resolve_version')).toStrictEqual([
      { project: 'Billing', environment: 'dev', id: 'c1', keep: false },
    ]);
    expect(within(damagedRegion()).getByText('Import a file to replace it, or delete it.')).toBeTruthy();
    expect(marked(badge('Dev'))).toBe(true);
    expect(badge('Dev').querySelector('[aria-label]')).toBeNull();
  });

  it('the texts name the damaged config where a whole one names the current', () => {
    expect(keepQuestion('Billing', 'dev', good, true)).toBe(
      `Keep the version saved ${savedAt(good)} as the "dev" config for "Billing"?\n\nIt replaces the damaged config, and its own copy is removed.`,
    );
    expect(discardQuestion('Billing', 'dev', good, true)).toBe(
      `Discard the version saved ${savedAt(good)} of the "dev" config for "Billing"?\n\nThe damaged config stays. This cannot be undone.`,
    );
  });

  it("an admin's deletion says its version goes with it and removes it", async () => {
    const { calls } = await damagedPage('admin');
    fireEvent.click(screen.getByRole('button', { name: 'Delete entire config' }));
    await screen.findByText('Deleted Billing / dev');
    expect(questions(calls)).toEqual([removalQuestion('Billing', 'dev', 1)]);
    expect(sent(calls, 'delete_environment')).toEqual([{ project: 'Billing', environment: 'dev' }]);
    expect(damagedRegion()).toBeNull();
  });

  it('Advanced Edit left open over a config that a refresh finds damaged is put away', async () => {
    const { state, table } = folder();
    state.config = documentReply([], '2026-12-16T04:00:00+00:00');
    await unlockedAt('editor', '/configs?project=Billing&env=dev', { projects: repairedList, table });
    fireEvent.click(await screen.findByRole('button', { name: 'Advanced' }));
    expect(screen.getByLabelText('Configuration JSON')).toBeTruthy();
    state.config = damagedReply([]);
    fireEvent.click(screen.getByTitle('Refresh'));
    await screen.findByRole('region', { name: 'Damaged config' });
    expect(screen.queryByLabelText('Configuration JSON')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
  });

  it.each(['viewer', 'developer'])('a %s opening its address reads only the refusal', async (role) => {
    const calls = await unlockedAt(role, '/configs?project=Billing&env=dev', {
      projects: [
        { name: 'Billing', created_at: '2026-11-20T08:30:00Z', environments: [{ name: 'prod', property_count: 3 }] },
      ],
      table: {
        get_config: () => {
          throw damagedText;
        },
      },
    });
    expect((await screen.findByRole('alert')).textContent).toBe(damagedText);
    await answersLanded();
    expect(damagedRegion()).toBeNull();
    expect(screen.queryByRole('region', { name: 'Other versions' })).toBeNull();
    expect(screen.queryByText('host')).toBeNull();
    expect(sent(calls, 'get_config')).toEqual([{ project: 'Billing', environment: 'dev' }]);
  });
});
