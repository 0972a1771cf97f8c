import { expect } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { navigate } from 'wouter-preact/use-browser-location';
import { App } from '../src/app.jsx';
import { answers, installBridge } from './bridge_stub.js';

export const user = (role, username = 'alice') => ({
  id: '6f1c2b1e-0000-4000-8000-000000000001',
  username,
  role,
  created_at: '2026-12-01T10:00:00Z',
  passphrase_fingerprint: 'x'.repeat(24),
  assigned_projects: [],
  assigned_environments: [],
});

/** Starts the page at `path` with a bridge answering from `table`; returns the recorded calls. */
export function startPage(path, table = {}) {
  cleanup();
  window.history.replaceState(null, '', path);
  const calls = installBridge(answers(table));
  render(<App />);
  return calls;
}

export const type = (element, value) => fireEvent.input(element, { target: { value } });

export const pathInput = () => screen.getByPlaceholderText('/path/to/vault or shared folder');

/** Opens the unlock step for `path` through "Open Vault" and unlocks; the bridge must say the vault exists. */
export async function unlockThroughScreen(path, username, passphrase) {
  type(pathInput(), path);
  fireEvent.click(screen.getByText('Open Vault'));
  await screen.findByText('Unlock Vault');
  type(screen.getByPlaceholderText('Enter your username'), username);
  type(screen.getByPlaceholderText('Enter your passphrase'), passphrase);
  fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
}

export const commandsSent = (calls) => calls.map((call) => call.command);

export const waitForPath = (path) => waitFor(() => expect(window.location.pathname).toBe(path));

/** Unlocks as `role` through the vault screen, then goes to `path` inside the page. */
export async function unlockedAt(role, path, { table = {}, projects = [], username = 'alice' } = {}) {
  const calls = startPage('/', { check_vault: true, unlock_vault: { user: user(role, username), projects }, ...table });
  await unlockThroughScreen('/vaults/team', username, 'secret');
  await waitForPath('/dashboard');
  navigate(path);
  await waitFor(() => expect(screen.queryByRole('heading', { level: 1, name: 'Dashboard' })).toBeNull());
  return calls;
}
