import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { useEffect } from 'preact/hooks';
import { Router } from 'wouter-preact';
import { navigate } from 'wouter-preact/use-browser-location';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Sidebar } from '../src/layout/Sidebar.jsx';
import { SessionProvider, useSession } from '../src/session.jsx';
import { commandsSent, startPage, unlockThroughScreen, user, waitForPath } from './app_harness.jsx';
import { installBridge, installClipboard, removeBridge, removeClipboard } from './bridge_stub.js';

const projects = [{ name: 'api', environments: [], created_at: '2026-12-01T10:00:00Z' }];

async function unlockedPage(role, { at = '/', table = {} } = {}) {
  const calls = startPage(at, { check_vault: true, unlock_vault: { user: user(role), projects }, ...table });
  await unlockThroughScreen('/vaults/team', 'alice', 'secret');
  await waitForPath('/dashboard');
  return calls;
}

const navLabels = () =>
  within(screen.getByRole('navigation'))
    .getAllByRole('button')
    .map((button) => button.textContent);
const bottomLabels = () =>
  [...document.querySelectorAll('aside > div:last-child button')].map((button) => button.textContent);

beforeEach(() => localStorage.clear());
afterEach(() => {
  removeBridge();
  removeClipboard();
});

describe('routes', () => {
  it('unlocking from /users pushes /dashboard', async () => {
    await unlockedPage('admin', { at: '/users' });
    expect(screen.getByRole('heading', { name: 'Dashboard' })).toBeTruthy();
  });

  it('a locked page at /users keeps /users while the vault screen is shown', () => {
    startPage('/users?x=1');
    expect(screen.getByText('Open or Create a Vault')).toBeTruthy();
    expect(window.location.pathname + window.location.search).toBe('/users?x=1');
  });

  it.each(['/', '/nowhere', '/configs/extra'])(
    'unlocked, %j is replaced by /dashboard without a history entry',
    async (path) => {
      await unlockedPage('viewer');
      navigate(path);
      const length = window.history.length;
      await waitForPath('/dashboard');
      expect(window.history.length).toBe(length);
    },
  );

  it.each([
    ['/dashboard', 'Dashboard'],
    ['/configs?project=a&env=b', 'Configs'],
    ['/search', 'Search'],
    ['/import', 'Import Config'],
    ['/users', 'Users'],
    ['/settings', 'Settings'],
    ['/about', 'About'],
  ])('%s shows the page headed %j', async (path, heading) => {
    // An admin, since Import and Users show other roles a notice without a heading.
    await unlockedPage('admin', { table: { list_users: { users: [] } } });
    navigate(path);
    expect(await screen.findByRole('heading', { level: 1, name: heading })).toBeTruthy();
    expect(window.location.pathname + window.location.search).toBe(path);
  });
});

describe('side bar', () => {
  it.each([
    ['viewer', ['Dashboard', 'Configs', 'Search']],
    ['developer', ['Dashboard', 'Configs', 'Search']],
    ['editor', ['Dashboard', 'Configs', 'Search', 'Import']],
    ['admin', ['Dashboard', 'Configs', 'Search', 'Import', 'Users']],
  ])('a %s sees %j', async (role, items) => {
    await unlockedPage(role);
    expect(navLabels()).toEqual(items);
    expect(bottomLabels()).toEqual(['Settings', 'About', 'Lock Vault']);
  });

  it('marks the side bar top bar and the page header as window-drag regions', async () => {
    await unlockedPage('viewer');
    const regions = [...document.querySelectorAll('[data-window-drag]')];
    expect(regions.map((region) => region.tagName)).toEqual(['DIV', 'HEADER']);
    expect(regions[0].textContent).toBe('Tavrenok');
    expect(regions[1].textContent).toContain('Dashboard');
  });

  it('names the user with a role badge and the vault path', async () => {
    await unlockedPage('editor');
    const aside = document.querySelector('aside');
    expect(aside.textContent).toContain('alice');
    expect(aside.textContent).toContain('Editor');
    expect(aside.textContent).toContain('/vaults/team');
  });

  it('keeps Configs active with query parameters and pushes on click', async () => {
    await unlockedPage('admin');
    navigate('/configs?project=Billing%20%26%20Payments&env=uat');
    await screen.findByRole('heading', { level: 1, name: 'Configs' });
    const active = () =>
      within(screen.getByRole('navigation'))
        .getAllByRole('button')
        .filter((item) => item.getAttribute('aria-current') === 'page')
        .map((item) => item.textContent);
    expect(active()).toEqual(['Configs']);
    const length = window.history.length;
    fireEvent.click(screen.getByRole('button', { name: 'Users' }));
    await waitForPath('/users');
    expect(window.history.length).toBe(length + 1);
    expect(active()).toEqual(['Users']);
  });

  it.each([
    ['answers', () => null],
    [
      'fails',
      () => {
        throw 'Access denied: Vault is locked';
      },
    ],
    // The back end is still busy with an earlier command: the page does not wait for it.
    ['never answers', () => new Promise(() => {})],
  ])('"Lock Vault" when lock_vault %s calls it once and shows the vault screen at /', async (_, lock) => {
    const clipboard = installClipboard();
    const calls = await unlockedPage('admin', { table: { lock_vault: lock } });
    navigate('/settings');
    await screen.findByRole('heading', { level: 1, name: 'Settings' });
    fireEvent.click(screen.getByRole('button', { name: 'Lock Vault' }));
    await screen.findByText('Unlock Vault');
    expect(window.location.pathname).toBe('/');
    expect(commandsSent(calls).filter((command) => command === 'lock_vault')).toHaveLength(1);
    expect(document.querySelector('aside')).toBeNull();
    expect(clipboard.postMessage.mock.calls).toEqual([[null]]);
  });
});

describe('session context', () => {
  function WithSession({ record, children }) {
    const { setSession } = useSession();
    useEffect(() => setSession(record), [record, setSession]);
    return children;
  }

  it('shows "Local vault"', async () => {
    cleanup();
    installBridge();
    render(
      <Router>
        <SessionProvider>
          <WithSession record={{ user: user('viewer'), projects: [], vaultPath: '' }}>
            <Sidebar />
          </WithSession>
        </SessionProvider>
      </Router>,
    );
    await waitFor(() => expect(screen.getByText('Local vault')).toBeTruthy());
  });

  it('updateProjects replaces only the projects, and does nothing while locked', async () => {
    cleanup();
    let seen;
    function Probe() {
      seen = useSession();
      return null;
    }
    render(
      <SessionProvider>
        <Probe />
      </SessionProvider>,
    );
    seen.updateProjects(projects);
    await waitFor(() => expect(seen.session).toBeNull());
    const record = { user: user('admin'), projects: [], vaultPath: '/v' };
    seen.setSession(record);
    await waitFor(() => expect(seen.isLocked).toBe(false));
    seen.updateProjects(projects);
    await waitFor(() => expect(seen.session).toEqual({ ...record, projects }));
    seen.setSession(undefined);
    await waitFor(() => expect(seen.session).toBeNull());
    expect(seen.isLocked).toBe(true);
  });

  it('outside the provider nothing is drawn and the members do nothing', () => {
    cleanup();
    let seen;
    function Probe() {
      seen = useSession();
      return null;
    }
    render(<Probe />);
    expect(seen.session).toBeNull();
    expect(seen.isLocked).toBe(true);
    expect(() => seen.setSession({})).not.toThrow();
    render(<Sidebar />);
    expect(document.querySelector('aside')).toBeNull();
  });
});
