import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as dialog from '../src/bindings/dialog.js';
import * as fs from '../src/bindings/fs.js';
import * as opener from '../src/bindings/opener.js';
import { installBridge, removeBridge } from './bridge_stub.js';

afterEach(removeBridge);

describe('dialog binding', () => {
  it.each([
    ['open', 'plugin:dialog|open'],
    ['save', 'plugin:dialog|save'],
  ])('%s sends the frozen options under "options" and resolves with the path', async (name, command) => {
    const calls = installBridge(() => '/picked');
    const options = { directory: true, multiple: false };
    await expect(dialog[name](options)).resolves.toBe('/picked');
    expect(calls).toEqual([{ command, args: { options: { ...options, theme: 'dark' } }, options: undefined }]);
    expect(Object.isFrozen(calls[0].args.options)).toBe(true);
  });

  describe('on a page drawn light', () => {
    beforeEach(() => document.documentElement.classList.add('light'));
    afterEach(() => document.documentElement.classList.remove('light'));

    it.each([
      ['open', () => dialog.open({ directory: true }), { options: { directory: true, theme: 'light' } }],
      ['save', () => dialog.save(), { options: { theme: 'light' } }],
      [
        'message',
        () => dialog.message('Saved'),
        { message: 'Saved', title: null, kind: null, buttons: null, theme: 'light' },
      ],
      [
        'ask',
        () => dialog.ask('Remove it?'),
        { message: 'Remove it?', title: null, kind: null, buttons: ['Yes', 'No'], theme: 'light' },
      ],
    ])('%s asks for a light dialog', async (_, show, sent) => {
      const calls = installBridge(() => null);
      await show();
      expect(calls[0].args).toEqual(sent);
    });
  });

  it('open resolves null when the picker is cancelled', async () => {
    installBridge(() => null);
    await expect(dialog.open({ directory: true })).resolves.toBeNull();
  });

  it.each([
    [['Saved'], { message: 'Saved', title: null, kind: null, buttons: null, theme: 'dark' }],
    [['Saved', 'Export'], { message: 'Saved', title: 'Export', kind: null, buttons: null, theme: 'dark' }],
    [
      ['Oops', { title: 'T', kind: 'error', buttons: ['Close'] }],
      { message: 'Oops', title: 'T', kind: 'error', buttons: ['Close'], theme: 'dark' },
    ],
  ])('message%j sends %j', async (args, sent) => {
    const calls = installBridge(() => 'Ok');
    await dialog.message(...args);
    expect(calls[0].command).toBe('plugin:dialog|message');
    expect(calls[0].args).toEqual(sent);
  });

  it.each([
    ['ask', undefined, ['Yes', 'No'], 'Yes', true],
    ['ask', undefined, ['Yes', 'No'], 'No', false],
    // Only the accepting label itself is a yes: not a position, not a flag.
    ['ask', undefined, ['Yes', 'No'], 0, false],
    ['ask', undefined, ['Yes', 'No'], true, false],
    ['ask', undefined, ['Yes', 'No'], 'yes', false],
    ['confirm', undefined, ['Ok', 'Cancel'], 'Ok', true],
    ['confirm', undefined, ['Ok', 'Cancel'], 'Cancel', false],
    ['confirm', { okLabel: 'Delete', cancelLabel: 'Keep' }, ['Delete', 'Keep'], 'Delete', true],
    ['ask', { title: 'Remove' }, ['Yes', 'No'], null, false],
    // A dialog closed without a choice answers with the last button, the declining one.
    ['ask', { okLabel: 'Remove', cancelLabel: 'Keep' }, ['Remove', 'Keep'], 'Keep', false],
  ])('%s with %j shows %j; answer %j gives %s', async (name, options, buttons, answer, result) => {
    const calls = installBridge(() => answer);
    await expect(dialog[name]('Remove it?', options)).resolves.toBe(result);
    expect(calls[0].command).toBe('plugin:dialog|message');
    expect(calls[0].args.buttons).toEqual(buttons);
    expect(calls[0].args.message).toBe('Remove it?');
  });
});

it('a question whose two labels are the same is refused before anything is shown', async () => {
  const calls = installBridge(() => 'Same');
  await expect(dialog.ask('Remove it?', { okLabel: 'Same', cancelLabel: 'Same' })).rejects.toThrow('two different');
  expect(calls).toEqual([]);
});

describe('file-system binding', () => {
  it('writeTextFile sends UTF-8 bytes as the body, path and options as headers', async () => {
    const calls = installBridge(() => null);
    await fs.writeTextFile('/tmp/ä b/appsettings.uat.json', 'grüß "x"\n', { append: false });
    expect(calls).toHaveLength(1);
    const [{ command, args, options }] = calls;
    expect(command).toBe('plugin:fs|write_text_file');
    expect(args).toBeInstanceOf(Uint8Array);
    expect(new TextDecoder().decode(args)).toBe('grüß "x"\n');
    expect(options).toEqual({
      headers: { path: '%2Ftmp%2F%C3%A4%20b%2Fappsettings.uat.json', options: '{"append":false}' },
    });
  });

  it.each([
    ['an ArrayBuffer', (bytes) => bytes.buffer],
    ['a Uint8Array', (bytes) => bytes],
    ['an array of numbers', (bytes) => [...bytes]],
  ])('readTextFile decodes %s as UTF-8', async (_, shape) => {
    const text = '{"name":"Žluťoučký kůň"}';
    const calls = installBridge(() => shape(new TextEncoder().encode(text)));
    await expect(fs.readTextFile('/in.json')).resolves.toBe(text);
    expect(calls[0]).toEqual({
      command: 'plugin:fs|read_text_file',
      args: { path: '/in.json', options: {} },
      options: undefined,
    });
  });

  it.each([
    ['a leading byte-order mark', '\uFEFF{"a":1}', '{"a":1}'],
    ['only the first of two', '\uFEFF\uFEFF{"a":1}', '\uFEFF{"a":1}'],
    ['none inside the text', '{"a":"\uFEFF"}', '{"a":"\uFEFF"}'],
    ['a file that is only the mark', '\uFEFF', ''],
  ])('readTextFile drops %s', async (_, stored, read) => {
    installBridge(() => [...new TextEncoder().encode(stored)]);
    await expect(fs.readTextFile('/bom.json')).resolves.toBe(read);
  });

  it('readTextFile fails on bytes that are not UTF-8', async () => {
    installBridge(() => [0x7b, 0xff, 0xfe, 0x7d]);
    await expect(fs.readTextFile('/latin1.json')).rejects.toBeInstanceOf(TypeError);
  });

  it.each([
    ['readTextFile', (url) => fs.readTextFile(url)],
    ['writeTextFile', (url) => fs.writeTextFile(url, 'x')],
    ['exists', (url) => fs.exists(url)],
  ])('%s refuses a web address that is not file: before sending', async (_, use) => {
    const calls = installBridge(() => null);
    await expect(use(new URL('https://example.org/a.json'))).rejects.toThrow('Must be a file URL.');
    expect(calls).toHaveLength(0);
  });

  it('a file: URL is sent as the path it names', async () => {
    const calls = installBridge(() => true);
    await fs.exists(new URL('file:///tmp/a%20b.json'));
    expect(calls[0].args.path).toBe('/tmp/a b.json');
  });

  it.each([
    ['exists', 'plugin:fs|exists'],
    ['mkdir', 'plugin:fs|mkdir'],
    ['readDir', 'plugin:fs|read_dir'],
    ['remove', 'plugin:fs|remove'],
  ])('%s sends %s with path and options', async (name, command) => {
    const calls = installBridge(() => null);
    await fs[name]('/d', { recursive: true });
    expect(calls[0]).toEqual({ command, args: { path: '/d', options: { recursive: true } }, options: undefined });
  });
});

describe('opener binding', () => {
  it.each([
    [['https://example.org'], { url: 'https://example.org', with: null }],
    [['mailto:a@b.c', 'firefox'], { url: 'mailto:a@b.c', with: 'firefox' }],
  ])('openUrl%j sends %j', async (args, sent) => {
    const calls = installBridge(() => null);
    await opener.openUrl(...args);
    expect(calls[0].command).toBe('plugin:opener|open_url');
    expect(calls[0].args).toEqual(sent);
  });

  it('a refused address fails the call with the plug-in text', async () => {
    installBridge(() => {
      throw 'Not allowed to open url file:///etc/passwd';
    });
    await expect(opener.openUrl('file:///etc/passwd')).rejects.toBe('Not allowed to open url file:///etc/passwd');
  });
});

describe('loadBinding', () => {
  it('loads each binding once and hands out the same module', async () => {
    const { loadBinding } = await import('../src/api/bindings.js');
    const first = loadBinding('dialog');
    expect(loadBinding('dialog')).toBe(first);
    expect(await first).toBe(dialog);
    expect(await loadBinding('fs')).toBe(fs);
    expect(await loadBinding('opener')).toBe(opener);
  });
});
