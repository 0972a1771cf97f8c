import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { navigate } from 'wouter-preact/use-browser-location';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerShortcut } from '../src/lib/shortcuts.js';
import { commandsSent, unlockedAt } from './app_harness.jsx';
import { installClipboard, removeBridge, removeClipboard, replyOf } from './bridge_stub.js';

const projects = [{ name: 'Billing', environments: [{ name: 'prod', property_count: 2 }] }];
const address = '/configs?project=Billing&env=prod';
const stored = (data) =>
  replyOf(
    JSON.stringify({
      project: 'Billing',
      environment: 'prod',
      data,
      property_count: 2,
      updated_at: '2026-12-01T10:00:00Z',
    }),
  );

// A key press as the window delivers it, on whatever has the focus.
const press = (key, modifiers = { ctrlKey: true }, code = `Key${key.toUpperCase()}`) =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key, code, ...modifiers });

beforeEach(() => {
  localStorage.clear();
  installClipboard();
});
afterEach(() => {
  removeBridge();
  removeClipboard();
});

describe('the shortcut keys', () => {
  const handlers = {};
  let unregister = [];
  beforeEach(() => {
    unregister = ['find', 'save', 'lock'].map((name) => {
      handlers[name] = vi.fn();
      return registerShortcut(name, handlers[name]);
    });
  });
  afterEach(() => unregister.forEach((remove) => remove()));

  it.each([
    ['Ctrl+F', 'f', { ctrlKey: true }, 'KeyF', 'find'],
    ['Ctrl+S', 's', { ctrlKey: true }, 'KeyS', 'save'],
    ['Ctrl+L', 'l', { ctrlKey: true }, 'KeyL', 'lock'],
    ['Ctrl+F with Caps Lock on', 'F', { ctrlKey: true }, 'KeyF', 'find'],
    ['Ctrl and the F key of a Cyrillic layout', 'а', { ctrlKey: true }, 'KeyF', 'find'],
    ['Ctrl+Shift+S', 'S', { ctrlKey: true, shiftKey: true }, 'KeyS', null],
    ['Ctrl+Alt+L', 'l', { ctrlKey: true, altKey: true }, 'KeyL', null],
    ['Super+Ctrl+L', 'l', { ctrlKey: true, metaKey: true }, 'KeyL', null],
    ['an s typed', 's', {}, 'KeyS', null],
    ['Ctrl+A', 'a', { ctrlKey: true }, 'KeyA', null],
    // The letter counts, not where it sits: an s on the F key of another layout is Ctrl+S.
    ['Ctrl and the key of s on a layout that puts it elsewhere', 's', { ctrlKey: true }, 'KeyF', 'save'],
  ])('%s acts as %s', (_, key, modifiers, code, acting) => {
    const event = new KeyboardEvent('keydown', { key, code, ...modifiers, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    for (const name of ['find', 'save', 'lock']) {
      expect(handlers[name]).toHaveBeenCalledTimes(name === acting ? 1 : 0);
    }
    expect(event.defaultPrevented).toBe(acting !== null);
  });

  it('the handler registered last acts, and the one before it again once that one goes', () => {
    const editor = vi.fn();
    const removeEditor = registerShortcut('save', editor);
    press('s');
    expect(editor).toHaveBeenCalledTimes(1);
    expect(handlers.save).not.toHaveBeenCalled();
    removeEditor();
    press('s');
    expect(editor).toHaveBeenCalledTimes(1);
    expect(handlers.save).toHaveBeenCalledTimes(1);
  });

  it('a key nobody registered for is left to the page', () => {
    unregister.forEach((remove) => remove());
    unregister = [];
    const event = new KeyboardEvent('keydown', { key: 's', code: 'KeyS', ctrlKey: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});

describe('the shortcuts in the page', () => {
  it('Ctrl+F puts the focus in the Configs filter, with its text selected', async () => {
    await unlockedAt('admin', address, { projects, table: { get_config: () => stored({ a: 1, b: 2 }) } });
    await screen.findByText('2 properties');
    const filter = screen.getByPlaceholderText('Filter properties...');
    fireEvent.input(filter, { target: { value: 'a' } });
    screen.getByRole('button', { name: 'Advanced' }).focus();
    press('f');
    expect(document.activeElement).toBe(filter);
    expect([filter.selectionStart, filter.selectionEnd]).toEqual([0, 1]);
    expect(filter.title).toBe('Filter properties (Ctrl+F)');
  });

  it('Ctrl+F puts the focus in the Search field', async () => {
    await unlockedAt('viewer', '/search');
    const field = await screen.findByPlaceholderText(/^Search property names/);
    await waitFor(() => expect(document.activeElement).toBe(field));
    field.blur();
    expect(document.activeElement).not.toBe(field);
    press('f');
    expect(document.activeElement).toBe(field);
    expect(field.title).toBe('Search property names (Ctrl+F)');
  });

  it('Ctrl+L locks the vault as "Lock Vault" does', async () => {
    const calls = await unlockedAt('viewer', '/settings');
    const lock = screen.getByRole('button', { name: 'Lock Vault' });
    expect(lock.title).toBe('Lock Vault (Ctrl+L)');
    press('l');
    await screen.findByText('Open or Create a Vault');
    expect(commandsSent(calls).filter((command) => command === 'lock_vault')).toHaveLength(1);
    expect(window.location.pathname).toBe('/');
    press('l');
    expect(commandsSent(calls).filter((command) => command === 'lock_vault')).toHaveLength(1);
  });

  it("Ctrl+S saves Advanced Edit's text, and its text area has the focus as it opens", async () => {
    const calls = await unlockedAt('admin', address, {
      projects,
      table: { get_config: () => stored({ a: 1, b: 2 }), update_config_raw: () => stored({ a: 3, b: 2 }) },
    });
    await screen.findByText('2 properties');
    fireEvent.click(screen.getByRole('button', { name: 'Advanced' }));
    const area = screen.getByLabelText('Configuration JSON');
    expect(document.activeElement).toBe(area);
    expect(screen.getByRole('button', { name: 'Save' }).title).toBe('Save (Ctrl+S)');
    fireEvent.input(area, { target: { value: '{"a": 3, "b": 2}' } });
    press('s');
    await waitFor(() => expect(screen.queryByLabelText('Configuration JSON')).toBeNull());
    expect(calls.filter((call) => call.command === 'update_config_raw').map((call) => call.args.jsonContent)).toEqual([
      '{"a": 3, "b": 2}',
    ]);
  });

  it("Ctrl+S saves an open row editor's text", async () => {
    const calls = await unlockedAt('admin', address, {
      projects,
      table: { get_config: () => stored({ a: 1, b: 2 }), update_property: () => stored({ a: 5, b: 2 }) },
    });
    await screen.findByText('2 properties');
    fireEvent.click(screen.getAllByTitle('Edit value')[0]);
    const field = screen.getByLabelText('New value');
    expect(screen.getByRole('button', { name: 'Save' }).title).toBe('Save (Ctrl+S)');
    fireEvent.input(field, { target: { value: '5' } });
    press('s');
    await waitFor(() => expect(screen.queryByLabelText('New value')).toBeNull());
    expect(calls.filter((call) => call.command === 'update_property').map((call) => call.args)).toEqual([
      { project: 'Billing', environment: 'prod', propertyKey: 'a', newValue: '5' },
    ]);
  });
});

describe('the focus after a move to another page', () => {
  it.each([
    ['/settings', 'Settings'],
    ['/about', 'About'],
    ['/dashboard', 'Dashboard'],
  ])('%s puts it on the heading "%s"', async (path, heading) => {
    await unlockedAt('admin', '/users');
    navigate(path);
    const title = await screen.findByRole('heading', { level: 1, name: heading });
    await waitFor(() => expect(document.activeElement).toBe(title));
  });

  it('the Search page puts it in its field', async () => {
    await unlockedAt('admin', '/users');
    navigate('/search');
    const field = await screen.findByPlaceholderText(/^Search property names/);
    await waitFor(() => expect(document.activeElement).toBe(field));
  });
});
