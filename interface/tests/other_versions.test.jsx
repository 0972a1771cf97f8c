import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { unlockedAt } from './app_harness.jsx';
import { answersLanded, removeBridge } from './bridge_stub.js';
import { discardQuestion, keepQuestion, removalQuestion, savedAt, versionsMark } from '../src/lib/otherVersions.js';

const address = '/configs?project=Billing&env=prod';
const older = { id: 'a1', updated_at: '2026-12-16T03:05:40+00:00', property_count: 1 };
const projects = [
  { name: 'Billing', environments: [{ name: 'prod', property_count: 2, other_versions: 1 }], created_at: 't' },
];
const current = (otherVersions) => ({
  project: 'Billing',
  environment: 'prod',
  data: { v: 2, w: 3 },
  flattened: { v: 2, w: 3 },
  property_count: 2,
  updated_at: '2026-12-16T04:00:00+00:00',
  other_versions: otherVersions,
});
const version = {
  ...current([older]),
  data: { v: 1 },
  flattened: { v: 1 },
  property_count: 1,
  updated_at: older.updated_at,
};
const kept = { ...version, updated_at: '2026-12-16T05:00:00+00:00', other_versions: [] };

afterEach(removeBridge);

const notice = () => screen.getByRole('region', { name: 'Other versions' });
const sent = (calls, command) => calls.filter((call) => call.command === command).map((call) => call.args);
const questions = (calls) => sent(calls, 'plugin:dialog|message').map((args) => args.message);

async function shownPage(role, answer = 'Yes') {
  const calls = await unlockedAt(role, address, {
    projects,
    table: {
      get_config: ({ version: id }) => (id === undefined ? current([older]) : version),
      resolve_version: ({ keep }) => (keep ? kept : current([])),
      get_session: { user: { username: 'alice', role }, projects },
      'plugin:dialog|message': answer,
    },
  });
  await screen.findByText('2 properties');
  return calls;
}

describe('texts', () => {
  it.each([
    [1, '1 other version'],
    [3, '3 other versions'],
  ])('the mark for %i reads "%s"', (count, text) => {
    expect(versionsMark(count)).toBe(text);
  });

  it.each([
    [0, 'Delete the entire "prod" config for "Billing"?\n\nThis cannot be undone.'],
    [
      1,
      'Delete the entire "prod" config for "Billing"?\n\nIts other version is deleted with it.\n\nThis cannot be undone.',
    ],
    [
      2,
      'Delete the entire "prod" config for "Billing"?\n\n2 other versions of it are deleted with it.\n\nThis cannot be undone.',
    ],
  ])('removing with %i other versions asks', (count, text) => {
    expect(removalQuestion('Billing', 'prod', count)).toBe(text);
  });
});

describe('the notice above the tree', () => {
  it('names the other version by its time and shows nothing without one', async () => {
    await shownPage('admin');
    expect(within(notice()).getByRole('heading').textContent).toBe('This config has another version');
    expect(within(notice()).getByText(`Another version saved ${savedAt(older)} (1 properties) is in the vault.`));
    removeBridge();
    await unlockedAt('admin', address, { projects, table: { get_config: current([]) } });
    await screen.findByText('2 properties');
    expect(screen.queryByRole('region', { name: 'Other versions' })).toBeNull();
  });

  it('View shows the version read only, and Show current goes back without a call', async () => {
    const calls = await shownPage('admin');
    fireEvent.click(within(notice()).getByRole('button', { name: 'View' }));
    await within(notice()).findByText(`Showing the version saved ${savedAt(older)} (1 properties), read only.`);
    expect(sent(calls, 'get_config').at(-1)).toEqual({ project: 'Billing', environment: 'prod', version: 'a1' });
    expect(screen.queryByText('w')).toBeNull();
    expect(screen.queryByTitle('Edit v')).toBeNull();
    const reads = sent(calls, 'get_config').length;
    fireEvent.click(within(notice()).getByRole('button', { name: 'Show current' }));
    await screen.findByText('w');
    expect(sent(calls, 'get_config')).toHaveLength(reads);
  });

  it.each([
    ['Keep this version', true, keepQuestion],
    ['Discard', false, discardQuestion],
  ])('%s asks first and sends the id and the shown time on yes', async (label, keep, question) => {
    const calls = await shownPage('editor');
    fireEvent.click(within(notice()).getByRole('button', { name: label }));
    await waitFor(() => expect(sent(calls, 'resolve_version')).toHaveLength(1));
    expect(questions(calls)).toEqual([question('Billing', 'prod', older)]);
    expect(sent(calls, 'resolve_version')).toEqual([
      { project: 'Billing', environment: 'prod', id: 'a1', keep, expectedUpdatedAt: current([]).updated_at },
    ]);
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Other versions' })).toBeNull());
    await screen.findByText(keep ? '1 properties' : '2 properties');
    expect(sent(calls, 'get_session').length).toBeGreaterThan(0);
  });

  it.each(['Keep this version', 'Discard'])('%s sends nothing on No', async (label) => {
    const calls = await shownPage('admin', 'No');
    fireEvent.click(within(notice()).getByRole('button', { name: label }));
    await waitFor(() => expect(questions(calls)).toHaveLength(1));
    await answersLanded();
    expect(sent(calls, 'resolve_version')).toEqual([]);
    expect(notice()).toBeTruthy();
  });

  it('a refusal shows its text in the notice', async () => {
    const refusal = 'No other version of Billing / prod has this id';
    const calls = await unlockedAt('admin', address, {
      projects,
      table: {
        get_config: current([older]),
        resolve_version: () => {
          throw refusal;
        },
        'plugin:dialog|message': 'Yes',
      },
    });
    await screen.findByText('2 properties');
    fireEvent.click(within(notice()).getByRole('button', { name: 'Discard' }));
    expect((await within(notice()).findByRole('alert')).textContent).toBe(refusal);
    expect(sent(calls, 'resolve_version')).toHaveLength(1);
  });

  it.each(['Keep this version', 'Discard'])(
    '%s of a configuration changed since is refused, and a refresh shows the change',
    async (label) => {
      const stale =
        'This configuration was changed by someone else since you opened it. Refresh to see the change; your text is kept.';
      const theirs = { ...current([older]), data: { v: 9 }, flattened: { v: 9 }, property_count: 1 };
      let stored = current([older]);
      const calls = await unlockedAt('admin', address, {
        projects,
        table: {
          get_config: () => stored,
          resolve_version: ({ expectedUpdatedAt }) => {
            if (expectedUpdatedAt !== stored.updated_at) throw stale;
            return stored;
          },
          'plugin:dialog|message': 'Yes',
        },
      });
      await screen.findByText('2 properties');
      // A teammate's edit lands after the page loaded the configuration.
      stored = { ...theirs, updated_at: '2026-12-16T04:30:00+00:00' };
      fireEvent.click(within(notice()).getByRole('button', { name: label }));
      expect((await within(notice()).findByRole('alert')).textContent).toBe(stale);
      expect(screen.getByText('2 properties')).toBeTruthy();
      fireEvent.click(screen.getByTitle('Refresh'));
      await screen.findByText('1 properties');
      expect(sent(calls, 'resolve_version').map((args) => args.expectedUpdatedAt)).toEqual([current([]).updated_at]);
    },
  );

  it.each(['viewer', 'developer'])('a %s may view but not keep or discard', async (role) => {
    await shownPage(role);
    expect(within(notice()).getByRole('button', { name: 'View' })).toBeTruthy();
    expect(within(notice()).queryByRole('button', { name: 'Keep this version' })).toBeNull();
    expect(within(notice()).queryByRole('button', { name: 'Discard' })).toBeNull();
  });

  it('removing the environment says how many versions go with it', async () => {
    const calls = await shownPage('admin', 'No');
    fireEvent.click(screen.getByRole('button', { name: 'Delete entire config' }));
    await waitFor(() => expect(questions(calls)).toHaveLength(1));
    expect(questions(calls)[0]).toBe(removalQuestion('Billing', 'prod', 1));
  });

  it('the environment badge carries the mark', async () => {
    await shownPage('admin');
    expect(screen.getByLabelText('1 other version')).toBeTruthy();
  });
});
