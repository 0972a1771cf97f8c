import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  applyTheme,
  exportFolderOf,
  forgetVault,
  readExportPaths,
  readRecentVault,
  readTheme,
  rememberExportFolder,
  rememberVault,
  storeTheme,
} from '../src/storage.js';

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = 'dark';
});
afterEach(() => vi.restoreAllMocks());

describe('readRecentVault', () => {
  it.each([
    ['missing', null],
    ['empty text', ''],
    ['not JSON', '{path:'],
    ['an empty object', '{}'],
    ['an array', '[]'],
    ['JSON null', 'null'],
    ['a string', '"/vault"'],
    ['an empty username', '{"path":"/v","username":"","lastUsed":"x"}'],
    ['an empty path', '{"path":"","username":"bob"}'],
    ['a numeric path', '{"path":5,"username":"bob"}'],
  ])('reads %s as no remembered vault', (_, stored) => {
    if (stored !== null) localStorage.setItem('tavrenok:recent-vault', stored);
    expect(readRecentVault()).toBeNull();
  });

  it('reads a complete record', () => {
    localStorage.setItem(
      'tavrenok:recent-vault',
      '{"path":"/v","username":"bob","lastUsed":"2026-01-01T00:00:00.000Z"}',
    );
    expect(readRecentVault()).toEqual({ path: '/v', username: 'bob', lastUsed: '2026-01-01T00:00:00.000Z' });
  });

  it('reads as none when storage itself throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readRecentVault()).toBeNull();
  });
});

describe('rememberVault and forgetVault', () => {
  it('writes compact JSON with path, username and a UTC millisecond timestamp, in that order', () => {
    rememberVault(' /my vault ', 'alice');
    const text = localStorage.getItem('tavrenok:recent-vault');
    expect(text).toMatch(
      /^\{"path":" \/my vault ","username":"alice","lastUsed":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z"\}$/,
    );
    forgetVault();
    expect(localStorage.getItem('tavrenok:recent-vault')).toBeNull();
  });

  it('ignores a failing write and removal', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(() => rememberVault('/v', 'bob')).not.toThrow();
    expect(() => forgetVault()).not.toThrow();
  });
});

describe('export folders', () => {
  it.each([
    ['missing', null],
    ['empty text', ''],
    ['not JSON', 'nope'],
    ['a number', '42'],
    ['JSON null', 'null'],
    ['an array', '["a"]'],
    ['a string', '"a"'],
  ])('reads %s as an empty map', (_, stored) => {
    if (stored !== null) localStorage.setItem('tavrenok:export-paths', stored);
    expect(readExportPaths()).toEqual({});
  });

  it.each([
    ['a stored folder', { api: '/out' }, 'api', '/out'],
    ['an empty entry', { api: '' }, 'api', null],
    ['another project only', { web: '/out' }, 'api', null],
    ['a non-text entry', { api: 3 }, 'api', null],
    ['an inherited member name', {}, 'toString', null],
  ])('exportFolderOf with %s', (_, map, project, folder) => {
    localStorage.setItem('tavrenok:export-paths', JSON.stringify(map));
    expect(exportFolderOf(project)).toBe(folder);
  });

  it('rememberExportFolder keeps the other entries and writes compact JSON', () => {
    localStorage.setItem('tavrenok:export-paths', '{"web":"/w"}');
    rememberExportFolder('api', 'C:\\Exports');
    rememberExportFolder('__proto__', '/odd');
    expect(localStorage.getItem('tavrenok:export-paths')).toBe('{"web":"/w","api":"C:\\\\Exports","__proto__":"/odd"}');
    expect(exportFolderOf('__proto__')).toBe('/odd');
  });

  it('rememberExportFolder starts a fresh map over an unreadable value', () => {
    localStorage.setItem('tavrenok:export-paths', 'null');
    rememberExportFolder('api', '/out');
    expect(readExportPaths()).toEqual({ api: '/out' });
  });
});

describe('theme', () => {
  it.each([
    [null, 'dark'],
    ['light', 'light'],
    ['dark', 'dark'],
    ['Light', 'dark'],
    [' light', 'dark'],
    ['', 'dark'],
  ])('stored %j reads as %s', (stored, theme) => {
    if (stored !== null) localStorage.setItem('tavrenok:theme', stored);
    expect(readTheme()).toBe(theme);
  });

  it('reads dark when storage throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readTheme()).toBe('dark');
  });

  it('applyTheme adds and removes only the class "light"', () => {
    applyTheme('light');
    expect(document.documentElement.className).toBe('dark light');
    applyTheme('anything');
    expect(document.documentElement.className).toBe('dark');
  });

  it('storeTheme holds transitions off until the next frame', async () => {
    storeTheme('light');
    expect(document.documentElement.className).toBe('dark theme-switching light');
    await new Promise((done) => requestAnimationFrame(done));
    expect(document.documentElement.className).toBe('dark light');
  });

  it('storeTheme applies the theme even when writing fails', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    storeTheme('light');
    expect(document.documentElement.classList.contains('light')).toBe(true);
  });

  it('storeTheme writes the text', () => {
    storeTheme('light');
    expect(localStorage.getItem('tavrenok:theme')).toBe('light');
    storeTheme('dark');
    expect(localStorage.getItem('tavrenok:theme')).toBe('dark');
    expect(document.documentElement.classList.contains('light')).toBe(false);
  });
});
