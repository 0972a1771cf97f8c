import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { totalsOf } from '../src/pages/dashboard/totals.js';
import { removeBridge } from './bridge_stub.js';
import { commandsSent, startPage, type, unlockThroughScreen, user, waitForPath } from './app_harness.jsx';

const env = (name, property_count) => ({ name, property_count, updated_at: '2026-12-01T10:00:00Z' });
const project = (name, environments) => ({ name, environments, created_at: '2026-11-20T08:30:00Z' });

const twoProjects = [
  project('api', [env('dev', 5), env('prod', 0)]),
  project('Billing & Payments', [env('Production', 7), env('uat', 1), env('Dev', 2)]),
];

async function openDashboard(role, projects, table = {}) {
  const calls = startPage('/', { check_vault: true, unlock_vault: { user: user(role), projects }, ...table });
  await unlockThroughScreen('/vaults/team', 'alice', 'pass phrase');
  await waitForPath('/dashboard');
  await screen.findByText('Projects', { selector: 'div' });
  return calls;
}

const statValues = () =>
  ['Projects', 'Configs', 'Properties'].map(
    (label) => screen.getByText(label, { selector: 'div' }).previousSibling.textContent,
  );

const card = (name) => screen.getByText(name, { selector: 'h3' }).closest('article');
const badges = (name) =>
  [...card(name).querySelectorAll('button:not([title])')].map((b) => [b.textContent, b.disabled]);
const sentAfterUnlock = (calls) =>
  calls.filter((c) => !['check_vault', 'unlock_vault', 'get_session'].includes(c.command));

beforeEach(() => localStorage.clear());
afterEach(removeBridge);

describe('totals', () => {
  it.each([
    ['no project', [], { projects: 0, configs: 0, properties: 0 }],
    ['two projects of 5, 0 and 7, 1, 2 properties', twoProjects, { projects: 2, configs: 5, properties: 15 }],
    ['a project without environments', [project('empty', [])], { projects: 1, configs: 0, properties: 0 }],
  ])('%s', (_, projects, totals) => {
    expect(totalsOf(projects)).toEqual(totals);
  });

  it('are drawn from the session, counting environments the role may not open', async () => {
    await openDashboard('developer', twoProjects);
    expect(statValues()).toEqual(['2', '5', '15']);
  });
});

describe('the empty vault', () => {
  it.each([
    ['admin', 'Import your first config file to get started.', true],
    ['viewer', "Your admin hasn't stored any configs yet.", false],
  ])('for the %s', async (role, line, hasButton) => {
    await openDashboard(role, []);
    expect(statValues()).toEqual(['0', '0', '0']);
    expect(screen.getByText('No configs yet')).toBeTruthy();
    expect(screen.getByText(line)).toBeTruthy();
    expect(screen.queryByText('Import Config') !== null).toBe(hasButton);
    if (hasButton) {
      fireEvent.click(screen.getByText('Import Config'));
      await waitForPath('/import');
    }
  });
});

describe('project cards', () => {
  it('a developer sees Dev and uat first with counts, and Production locked without one', async () => {
    await openDashboard('developer', twoProjects);
    expect(badges('Billing & Payments')).toEqual([
      ['Dev(2)', false],
      ['Uat(1)', false],
      ['Production', true],
    ]);
    expect(card('Billing & Payments').querySelector('svg.lucide-lock')).not.toBeNull();
    expect(screen.queryByTitle('Rename project')).toBeNull();
  });

  it('a click on a badge opens that environment with both names encoded', async () => {
    await openDashboard('admin', twoProjects);
    fireEvent.click(within(card('Billing & Payments')).getByText('Uat'));
    await waitForPath('/configs');
    expect(window.location.search).toBe('?project=Billing%20%26%20Payments&env=uat');
  });

  it('cards slide up 50 milliseconds apart', async () => {
    await openDashboard('admin', twoProjects);
    expect([card('api').style.animationDelay, card('Billing & Payments').style.animationDelay]).toEqual([
      '0ms',
      '50ms',
    ]);
  });
});

describe('the list as the folder holds it', () => {
  const teammateStored = [...twoProjects, project('Web', [env('production', 3)])];

  it('each showing asks get_session and draws its projects, counts and totals', async () => {
    const calls = await openDashboard('admin', twoProjects, {
      get_session: { user: user('admin'), projects: teammateStored },
    });
    await screen.findByText('Web', { selector: 'h3' });
    expect(statValues()).toEqual(['3', '6', '18']);
    expect(commandsSent(calls).filter((c) => c === 'get_session')).toHaveLength(1);

    expect(badges('Web')).toEqual([['Production(3)', false]]);
    fireEvent.click(card('Web').querySelector('button:not([title])'));
    await waitForPath('/configs');
    expect(screen.getAllByRole('button', { name: 'Web' })).not.toHaveLength(0);
    window.history.pushState(null, '', '/dashboard');
    window.dispatchEvent(new PopStateEvent('popstate'));
    await screen.findByText('Projects', { selector: 'div' });
    await waitFor(() => expect(commandsSent(calls).filter((c) => c === 'get_session')).toHaveLength(2));
  });

  it('a failed ask keeps the list it has', async () => {
    const calls = await openDashboard('admin', twoProjects, {
      get_session: () => {
        throw 'Vault is locked';
      },
    });
    await waitFor(() => expect(commandsSent(calls)).toContain('get_session'));
    expect(statValues()).toEqual(['2', '5', '15']);
  });
});

describe('rename', () => {
  const startRename = async (table) => {
    const calls = await openDashboard('admin', twoProjects, table);
    fireEvent.click(within(card('api')).getByTitle('Rename project'));
    return { calls, field: screen.getByLabelText('Project name') };
  };

  it.each([
    ['the same name', 'api'],
    ['only spaces added', '  api  '],
    ['an empty name', '   '],
  ])('to %s calls nothing and leaves rename mode', async (_, typed) => {
    const { calls, field } = await startRename();
    type(field, typed);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.queryByLabelText('Project name')).toBeNull();
    expect(sentAfterUnlock(calls)).toEqual([]);
  });

  it('Escape cancels and puts the name back', async () => {
    const { field } = await startRename();
    type(field, 'other');
    fireEvent.keyDown(field, { key: 'Escape' });
    fireEvent.click(within(card('api')).getByTitle('Rename project'));
    expect(screen.getByLabelText('Project name').value).toBe('api');
  });

  it('a letter-case change is sent; the reply redraws the cards', async () => {
    const renamed = [project('API', twoProjects[0].environments), twoProjects[1]];
    const { calls, field } = await startRename({ rename_project: renamed });
    type(field, ' API ');
    fireEvent.click(screen.getByTitle('Save'));
    await screen.findByText('API', { selector: 'h3' });
    expect(sentAfterUnlock(calls)).toEqual([
      { command: 'rename_project', args: { oldName: 'api', newName: 'API' }, options: undefined },
    ]);
    expect(screen.queryByLabelText('Project name')).toBeNull();
  });

  it.each([
    [
      "the back end's text",
      'Access denied: Project name contains invalid characters',
      'Access denied: Project name contains invalid characters',
    ],
    ['its own text for a failure that is no text', new Error('bridge'), 'Failed to rename project'],
  ])('a refusal shows %s above the cards and keeps rename mode', async (_, failure, shown) => {
    let attempts = 0;
    const { field } = await startRename({
      rename_project: () => {
        attempts += 1;
        if (attempts === 1) throw failure;
        return new Promise(() => {});
      },
    });
    type(field, 'a/b');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect((await screen.findByRole('alert')).textContent).toBe(shown);
    await waitFor(() => expect(screen.getByLabelText('Project name').disabled).toBe(false));
    expect(screen.getByLabelText('Project name').value).toBe('a/b');
    // The next attempt clears the error first, and the card is busy meanwhile.
    fireEvent.keyDown(screen.getByLabelText('Project name'), { key: 'Enter' });
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    expect(screen.getByLabelText('Project name').disabled).toBe(true);
  });
});
