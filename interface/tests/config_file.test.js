import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadConfig, exportConfig, exportTextOf } from '../src/pages/configs/configFile.js';
import { rawTextRefusal } from '../src/pages/configs/rawText.js';
import { rememberExportFolder } from '../src/storage.js';
import { installBridge, removeBridge, installClipboard } from './bridge_stub.js';

// A binding named here fails to load, as a missing script would.
const unloadable = new Set();
vi.mock('../src/api/bindings.js', async (importOriginal) => {
  const actual = await importOriginal();
  return {
    loadBinding: (name) =>
      unloadable.has(name) ? Promise.reject(new TypeError('import failed')) : actual.loadBinding(name),
  };
});

const text = exportTextOf({ data: { b: 1, a: { c: 'ü' } } });
let clipboard;

// A bridge whose save dialog answers `saved` and whose writes follow `write`.
function desk({ saved = '/home/me/out/appsettings.uat.json', write = () => null } = {}) {
  return installBridge((command, args, options) => {
    if (command === 'plugin:dialog|save') {
      if (saved instanceof Error || typeof saved === 'function')
        return typeof saved === 'function' ? saved() : Promise.reject(saved);
      return saved;
    }
    if (command === 'plugin:fs|write_text_file') return write(options);
    throw `Command ${command} not found`;
  });
}

const sent = (calls) => calls.map((call) => call.command.replace(/^plugin:/, ''));
const writtenPath = (call) => decodeURIComponent(call.options.headers.path);

beforeEach(() => {
  localStorage.clear();
  unloadable.clear();
  clipboard = installClipboard();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  removeBridge();
  vi.restoreAllMocks();
});

describe('the export text', () => {
  it('is two-space JSON in the order received, with no line feed at the end', () => {
    expect(text).toBe('{\n  "b": 1,\n  "a": {\n    "c": "ü"\n  }\n}');
  });
});

describe('Export', () => {
  it('opens the save dialog with the bare file name, writes, and remembers the folder', async () => {
    const calls = desk();
    await expect(exportConfig('Billing & Payments', 'uat', text)).resolves.toEqual({
      notice: 'Exported to /home/me/out/appsettings.uat.json',
    });
    expect(sent(calls)).toEqual(['dialog|save', 'fs|write_text_file']);
    expect(calls[0].args.options).toEqual({
      defaultPath: 'appsettings.uat.json',
      filters: [{ name: 'JSON', extensions: ['json'] }],
      theme: 'dark',
    });
    expect(writtenPath(calls[1])).toBe('/home/me/out/appsettings.uat.json');
    expect(new TextDecoder().decode(calls[1].args)).toBe(text);
    expect(JSON.parse(localStorage.getItem('tavrenok:export-paths'))).toEqual({ 'Billing & Payments': '/home/me/out' });
  });

  it('defaults to the remembered folder joined by its own separator', async () => {
    rememberExportFolder('api', 'C:\\Exports\\');
    const calls = desk({ saved: null });
    await expect(exportConfig('api', 'prod', text)).resolves.toEqual({});
    expect(calls[0].args.options.defaultPath).toBe('C:\\Exports\\appsettings.prod.json');
    expect(sent(calls)).toEqual(['dialog|save']);
  });

  it('a file in the root folder remembers nothing', async () => {
    desk({ saved: '/appsettings.uat.json' });
    await exportConfig('api', 'uat', text);
    expect(localStorage.getItem('tavrenok:export-paths')).toBeNull();
  });

  it.each([
    ['the dialog binding does not load', () => unloadable.add('dialog'), {}],
    ['the file-system binding does not load', () => unloadable.add('fs'), {}],
    ['the dialog fails', () => {}, { saved: () => Promise.reject('Dialog not available') }],
    ['the write fails', () => {}, { write: () => Promise.reject('Permission denied: /home/me/out') }],
  ])('when %s, the text goes to the clipboard instead', async (_, arrange, bridge) => {
    arrange();
    desk(bridge);
    await expect(exportConfig('api', 'uat', text)).resolves.toEqual({
      notice: 'Copied to clipboard (file system unavailable)',
      copied: true,
    });
    expect(clipboard.postMessage).toHaveBeenCalledWith(text);
    expect(localStorage.getItem('tavrenok:export-paths')).toBeNull();
  });

  it.each([
    ["the first failure's text", { write: () => Promise.reject('Permission denied: /x') }, 'Permission denied: /x'],
    [
      'its own text for a failure that is no text',
      { saved: new Error('gone') },
      'Unable to export — file system error',
    ],
  ])('when the clipboard fails too, the error is %s', async (_, bridge, error) => {
    clipboard.postMessage.mockImplementation(() => Promise.reject(new Error('no clipboard')));
    desk(bridge);
    await expect(exportConfig('api', 'uat', text)).resolves.toEqual({ error });
  });
});

describe('Download', () => {
  it('without an export folder runs Export', async () => {
    const calls = desk();
    await expect(downloadConfig('api', 'uat', text)).resolves.toEqual({
      notice: 'Exported to /home/me/out/appsettings.uat.json',
    });
    expect(sent(calls)).toEqual(['dialog|save', 'fs|write_text_file']);
  });

  it('with one writes there without a dialog', async () => {
    rememberExportFolder('api', '/home/me/out/');
    const calls = desk();
    await expect(downloadConfig('api', 'uat', text)).resolves.toEqual({
      notice: 'Downloaded to /home/me/out/appsettings.uat.json',
    });
    expect(sent(calls)).toEqual(['fs|write_text_file']);
    expect(writtenPath(calls[0])).toBe('/home/me/out/appsettings.uat.json');
  });

  it.each([
    ['the binding does not load', () => unloadable.add('fs')],
    ['the write fails', () => {}],
  ])('when %s, warns and falls back to Export, then to the clipboard', async (_, arrange) => {
    rememberExportFolder('api', '/gone');
    arrange();
    const calls = desk({ write: () => Promise.reject('No such folder: /gone') });
    await expect(downloadConfig('api', 'uat', text)).resolves.toEqual({
      notice: 'Copied to clipboard (file system unavailable)',
      copied: true,
    });
    expect(console.warn).toHaveBeenCalledWith('Quick download failed, falling back to Export', expect.anything());
    expect(sent(calls).filter((c) => c === 'dialog|save')).toHaveLength(1);
    expect(calls.find((c) => c.command === 'plugin:dialog|save').args.options.defaultPath).toBe(
      '/gone/appsettings.uat.json',
    );
  });
});

describe('Advanced save refusals', () => {
  it.each([
    ['[1, 2]', 'Top-level must be a JSON object'],
    ['null', 'Top-level must be a JSON object'],
    ['42', 'Top-level must be a JSON object'],
    ['"text"', 'Top-level must be a JSON object'],
    ['true', 'Top-level must be a JSON object'],
    ['{"a": }', /^Invalid JSON: .+ at line 1, column 7$/s],
    ['', /^Invalid JSON: .+ at line 1, column 1$/s],
    ['{"a": 1} x', /^Invalid JSON: .+ at line 1, column 10$/s],
    ['{\n  "a": 1,\n  "b": \n}', /^Invalid JSON: .+ at line 4, column 1$/s],
    ['{"é😀": x}', /^Invalid JSON: .+ at line 1, column 8$/s],
    ['{"a": 1}', null],
    [' {}\n', null],
  ])('%j gives %s', (raw, expected) => {
    const refusal = rawTextRefusal(raw);
    if (expected instanceof RegExp) expect(refusal).toMatch(expected);
    else expect(refusal).toBe(expected);
  });

  it('a parser failure without a message gives "Invalid JSON" and the place alone', () => {
    const parse = vi.spyOn(JSON, 'parse').mockImplementation(() => {
      throw {};
    });
    expect(rawTextRefusal('{')).toBe('Invalid JSON at line 1, column 2');
    parse.mockRestore();
  });
});
