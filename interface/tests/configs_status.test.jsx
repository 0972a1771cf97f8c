import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { unlockedAt } from './app_harness.jsx';
import { answersLanded, installClipboard, removeBridge, removeClipboard } from './bridge_stub.js';

// The Configs page's error line across its calls.

const address = '/configs?project=Billing&env=prod';
const projects = [{ name: 'Billing', environments: [{ name: 'prod', property_count: 2 }] }];
const config = (data) => ({
  project: 'Billing',
  environment: 'prod',
  data,
  flattened: data,
  property_count: Object.keys(data).length,
  updated_at: '2026-12-01T10:00:00Z',
});
const refusal = "Config not found: Billing/property 'port:0' not found";

beforeEach(() => {
  localStorage.clear();
  installClipboard();
});
afterEach(() => {
  removeBridge();
  removeClipboard();
});

// A command whose calls after the first `answered` stay under way until the test lets them end.
function heldAfter(answered, early) {
  let release;
  const promise = new Promise((resolve) => {
    release = resolve;
  });
  let count = 0;
  const answer = () => (count++ < answered ? early : promise);
  return { answer, release: (value) => release(value) };
}

const sent = (calls, command) => calls.filter((call) => call.command === command);

const rowButton = (key, title) => screen.getByText(key).closest('[tabindex]').querySelector(`[title="${title}"]`);

async function editValue(key, text) {
  fireEvent.click(rowButton(key, 'Edit value'));
  const field = screen.getByLabelText('New value');
  fireEvent.input(field, { target: { value: text } });
  fireEvent.keyDown(field, { key: 'Enter' });
}

/** The page with `host` and `port` shown and the refused removal's text in its error line. */
async function refusedPage(table = {}) {
  let removals = 0;
  const calls = await unlockedAt('admin', address, {
    projects,
    table: {
      get_config: config({ host: 'h', port: 1 }),
      'plugin:dialog|message': 'Yes',
      delete_property: (args) => {
        removals += 1;
        if (removals === 1) throw refusal;
        return table.delete_property?.(args) ?? config({ host: 'h' });
      },
      ...Object.fromEntries(Object.entries(table).filter(([command]) => command !== 'delete_property')),
    },
  });
  await screen.findByText('2 properties');
  fireEvent.click(rowButton('port', 'Delete property'));
  expect((await screen.findByRole('alert')).textContent).toBe(refusal);
  return calls;
}

const errorLine = () => screen.queryByRole('alert')?.textContent ?? null;

describe('the error line', () => {
  it('stays through a value edit that succeeds', async () => {
    const calls = await refusedPage({ update_property: config({ host: 'h2', port: 1 }) });
    await editValue('host', 'h2');
    await screen.findByText('"h2"');
    expect(sent(calls, 'update_property')).toHaveLength(1);
    expect(errorLine()).toBe(refusal);
  });

  it.each([
    ['a text', () => Promise.reject('Access denied: Vault is locked'), 'Access denied: Vault is locked'],
    ['no text', () => Promise.reject(new Error('bridge gone')), 'Failed to update property'],
  ])('takes the failure of a value edit, one with %s', async (_, answer, line) => {
    await refusedPage({ update_property: answer });
    await editValue('host', 'h2');
    await waitFor(() => expect(errorLine()).toBe(line));
  });

  it.each([
    ['Download', () => screen.getByRole('button', { name: 'Download' }), null],
    ['Export', () => screen.getByTitle('Export — choose folder and filename'), '/home/me/appsettings.prod.json'],
  ])('stays through %s', async (_, button, saved) => {
    const calls = await refusedPage({ 'plugin:dialog|save': saved, 'plugin:fs|write_text_file': null });
    fireEvent.click(button());
    await waitFor(() => expect(sent(calls, 'plugin:dialog|save')).toHaveLength(1));
    if (saved) await screen.findByText(`Exported to ${saved}`);
    await answersLanded();
    expect(errorLine()).toBe(refusal);
  });

  it.each([
    ['a load', 'get_config', 1, () => fireEvent.click(screen.getByTitle('Refresh'))],
    ['a removal', 'delete_property', 0, () => fireEvent.click(rowButton('host', 'Delete property'))],
    [
      'a whole deletion',
      'delete_environment',
      0,
      () => fireEvent.click(screen.getByRole('button', { name: 'Delete entire config' })),
    ],
  ])('is emptied as %s starts', async (_, command, answered, start) => {
    const call = heldAfter(answered, config({ host: 'h', port: 1 }));
    const calls = await refusedPage({ [command]: call.answer });
    const before = sent(calls, command).length;
    start();
    await waitFor(() => expect(sent(calls, command).length).toBe(before + 1));
    expect(errorLine()).toBeNull();
    call.release(command === 'delete_environment' ? projects : config({ host: 'h', port: 1 }));
  });
});

describe('the counts after a save', () => {
  const badge = () => screen.getByRole('button', { name: /^Prod/ });
  const five = config({ host: 'h', port: 1, a: 1, b: 2, c: 3 });
  const one = config({ host: 'h' });

  it.each([
    ['a value edit', { update_property: five }, () => editValue('host', '{"a":1}')],
    ['a removal', { delete_property: one }, () => fireEvent.click(rowButton('port', 'Delete property'))],
    [
      'an Advanced save',
      { update_config_raw: five },
      () => {
        fireEvent.click(screen.getByRole('button', { name: 'Advanced' }));
        fireEvent.click(screen.getByRole('button', { name: 'Save' }));
      },
    ],
  ])('%s puts the reply count in the header and the badge', async (_, table, save) => {
    const expected = table[Object.keys(table)[0]].property_count;
    await unlockedAt('admin', address, {
      projects,
      table: { get_config: config({ host: 'h', port: 1 }), 'plugin:dialog|message': 'Yes', ...table },
    });
    await screen.findByText('2 properties');
    expect(badge().textContent).toBe('Prod(2)');
    await save();
    await screen.findByText(`${expected} properties`);
    expect(badge().textContent).toBe(`Prod(${expected})`);
  });

  it('keeping another version puts its count and its marks in the badge, also when the list cannot be asked for', async () => {
    const older = { id: 'a1', updated_at: '2026-12-16T03:05:40+00:00', property_count: 1 };
    await unlockedAt('editor', address, {
      projects: [{ name: 'Billing', environments: [{ name: 'prod', property_count: 2, other_versions: 1 }] }],
      table: {
        get_config: { ...config({ host: 'h', port: 1 }), other_versions: [older] },
        resolve_version: { ...one, other_versions: [] },
        get_session: () => {
          throw 'Access denied: Vault is locked';
        },
        'plugin:dialog|message': 'Yes',
      },
    });
    await screen.findByText('2 properties');
    expect(screen.getByLabelText('1 other version')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Keep this version' }));
    await screen.findByText('1 properties');
    expect(badge().textContent).toBe('Prod(1)');
    expect(screen.queryByLabelText('1 other version')).toBeNull();
  });

  it('a save whose answer comes after another environment was chosen counts for its own', async () => {
    const two = [
      {
        name: 'Billing',
        environments: [
          { name: 'prod', property_count: 2 },
          { name: 'uat', property_count: 7 },
        ],
      },
    ];
    const edit = heldAfter(0);
    await unlockedAt('admin', address, {
      projects: two,
      table: {
        get_config: ({ environment }) => (environment === 'uat' ? config({ u: 1 }) : config({ host: 'h', port: 1 })),
        update_property: edit.answer,
      },
    });
    await screen.findByText('2 properties');
    await editValue('host', '{"a":1}');
    fireEvent.click(screen.getByRole('button', { name: /^Uat/ }));
    await screen.findByText('1 properties');
    edit.release(five);
    await waitFor(() => expect(badge().textContent).toBe('Prod(5)'));
    expect(screen.getByRole('button', { name: /^Uat/ }).textContent).toBe('Uat(7)');
  });
});
