import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { useEffect } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openLink } from '../src/api/openLink.js';
import { readingLinks } from '../src/pages/about/AboutPage.jsx';
import { SettingsPage } from '../src/pages/settings/SettingsPage.jsx';
import { SessionProvider, useSession } from '../src/session.jsx';
import { unlockedAt, user } from './app_harness.jsx';
import { answers, installBridge, removeBridge } from './bridge_stub.js';

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = 'dark';
});
afterEach(() => {
  removeBridge();
  vi.restoreAllMocks();
});

function WithSession({ record, children }) {
  const { setSession } = useSession();
  useEffect(() => setSession(record), [record, setSession]);
  return children;
}

describe('the Settings page', () => {
  it('shows the vault path, or "Local vault" when it is empty', async () => {
    await unlockedAt('viewer', '/settings');
    expect(screen.getByText('/vaults/team', { selector: 'div.font-mono' })).toBeTruthy();

    cleanup();
    render(
      <SessionProvider>
        <WithSession record={{ user: user('viewer'), projects: [], vaultPath: '' }}>
          <SettingsPage />
        </WithSession>
      </SessionProvider>,
    );
    await waitFor(() => expect(screen.getByText('Local vault', { selector: 'div.font-mono' })).toBeTruthy());
  });

  it('switches the theme at once, stores it, and shows the stored theme as selected', async () => {
    await unlockedAt('viewer', '/settings');
    const pressed = () => screen.getAllByRole('button', { pressed: true }).map((b) => b.textContent);
    expect(pressed()).toEqual(['Dark']);
    fireEvent.click(screen.getByRole('button', { name: 'Light' }));
    expect(document.documentElement.classList.contains('light')).toBe(true);
    expect(localStorage.getItem('tavrenok:theme')).toBe('light');
    expect(pressed()).toEqual(['Light']);
    fireEvent.click(screen.getByRole('button', { name: 'Light' }));
    expect(document.documentElement.classList.contains('light')).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Dark' }));
    expect(document.documentElement.classList.contains('light')).toBe(false);
    expect(localStorage.getItem('tavrenok:theme')).toBe('dark');
  });

  it('offers the Auto-Lock choices in order and carries the about lines', async () => {
    await unlockedAt('viewer', '/settings');
    const options = [...screen.getByLabelText('Auto-Lock').options].map((o) => [o.value, o.textContent]);
    expect(options).toEqual([
      ['5', '5 minutes'],
      ['15', '15 minutes'],
      ['30', '30 minutes'],
      ['60', '1 hour'],
      ['0', 'Never'],
    ]);
    expect(screen.getByLabelText('Auto-Lock').value).toBe('15');
    for (const line of ['Tavrenok v1.0.0', 'AES-256-GCM encryption · Argon2id key derivation']) {
      expect(screen.getByText(line)).toBeTruthy();
    }
  });
});

describe('the link opener', () => {
  it('opens through the opener plug-in and nothing else', async () => {
    const calls = installBridge(answers({ 'plugin:opener|open_url': null }));
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openLink('https://example.org/a');
    expect(calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:opener|open_url', { url: 'https://example.org/a', with: null }],
    ]);
    expect(open).not.toHaveBeenCalled();
  });

  it('falls back to a new browsing context with a console warning when the plug-in refuses', async () => {
    installBridge(answers({}));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const open = vi.spyOn(window, 'open').mockImplementation(() => {
      throw new Error('blocked');
    });
    await expect(openLink('https://example.org/b')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      'openUrl failed, falling back to window.open',
      'Command plugin:opener|open_url not found',
    );
    expect(open).toHaveBeenCalledWith('https://example.org/b', '_blank', 'noopener,noreferrer');
  });
});

describe('the About page', () => {
  it('carries the product card, the three features and a link button per outside page', async () => {
    const calls = await unlockedAt('viewer', '/about', { table: { 'plugin:opener|open_url': null } });
    expect(screen.getByText('Encrypted configuration manager · v1.0.0')).toBeTruthy();
    expect(screen.getByText('appsettings').parentElement.textContent).toBe(
      'Tavrenok is a cross-platform desktop vault that keeps your appsettings and environment configs encrypted at rest, shareable across a team, and controlled by role-based permissions. No server. No cloud lock-in. Just a folder you point anywhere.',
    );
    expect([...document.querySelectorAll('h3')].map((h) => h.textContent)).toEqual([
      'Encrypted at rest',
      'Role-based access',
      'No server required',
    ]);
    for (const [label, address] of readingLinks) {
      fireEvent.click(screen.getByRole('button', { name: label }));
      await waitFor(() => expect(calls.at(-1).args).toEqual({ url: address, with: null }));
    }
    expect(readingLinks.map(([, address]) => address)).toEqual([
      'https://www.rfc-editor.org/rfc/rfc9106',
      'https://csrc.nist.gov/pubs/sp/800/38/d/final',
    ]);
  });
});
