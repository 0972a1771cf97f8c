import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { navigate } from 'wouter-preact/use-browser-location';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  environmentSuggestions,
  fileDecision,
  pickJsonFile,
  projectSuggestions,
  storeCheck,
  typingError,
} from '../src/pages/import/importForm.js';
import { type, unlockedAt } from './app_harness.jsx';
import { answers, answersLanded, installBridge, removeBridge } from './bridge_stub.js';

const bytes = (text) => new TextEncoder().encode(text);

beforeEach(() => localStorage.clear());
afterEach(() => {
  removeBridge();
  vi.restoreAllMocks();
});

describe('the store checks, in order', () => {
  it.each([
    [['', 'dev', '{}'], 'Project name is required'],
    [['  ', '', ''], 'Project name is required'],
    [['api', ' \t', '{}'], 'Environment name is required'],
    [['api', 'dev', ''], 'Paste or select a JSON config file'],
    [['api', 'dev', '  \n '], 'Paste or select a JSON config file'],
    [['api', 'dev', '{"a":'], 'Invalid JSON'],
    [['api', 'dev', "{'a':1}"], 'Invalid JSON'],
    [['api', 'dev', '{"a":1}'], null],
    [['api', 'dev', '[1,2]'], null],
    [['api', 'dev', ' 42 '], null],
  ])('%j gives %j', (fields, message) => {
    expect(storeCheck(...fields)).toBe(message);
  });
});

describe('the typing check', () => {
  it.each([
    ['{"a":1}', 'Invalid JSON', ''],
    ['{"a":', '', 'Invalid JSON — please fix before importing'],
    ['nope', 'Project name is required', 'Invalid JSON — please fix before importing'],
    ['', 'Invalid JSON — please fix before importing', 'Invalid JSON — please fix before importing'],
    ['   ', 'File is not valid JSON', 'File is not valid JSON'],
    ['', '', ''],
  ])('%j with the error line %j leaves %j', (text, current, next) => {
    expect(typingError(text, current)).toBe(next);
  });
});

describe('the suggestion lists', () => {
  const env = (name) => ({ name, property_count: 0, updated_at: '', created_at: '' });
  const projects = [
    { name: 'api', environments: [env('Development'), env('qa')] },
    { name: 'web', environments: [env('development'), env('qa'), env('UAT')] },
    { name: 'api', environments: [] },
  ];

  it('offers each project once, in list order', () => {
    expect(projectSuggestions(projects)).toEqual(['api', 'web']);
  });

  it('offers every stored environment once, then the usual names not already held in exactly that case', () => {
    expect(environmentSuggestions(projects)).toEqual([
      'Development',
      'qa',
      'development',
      'UAT',
      'Staging',
      'Production',
    ]);
    expect(environmentSuggestions([])).toEqual(['Development', 'UAT', 'Staging', 'Production']);
  });
});

describe('the file pick', () => {
  const dialogAnswer = { 'plugin:dialog|open': '/home/me/configs/payment.json' };

  it('asks for one JSON file and gives its text and the last part of its path', async () => {
    const calls = installBridge(answers({ ...dialogAnswer, 'plugin:fs|read_file': bytes('{"a":1}') }));
    expect(await pickJsonFile()).toEqual({ text: '{"a":1}', fileName: 'payment.json' });
    expect(calls.map((c) => [c.command, c.args])).toEqual([
      [
        'plugin:dialog|open',
        { options: { multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }], theme: 'dark' } },
      ],
      ['plugin:fs|read_file', { path: '/home/me/configs/payment.json', options: {} }],
    ]);
  });

  it('takes the name after a backslash too', async () => {
    installBridge(answers({ 'plugin:dialog|open': 'C:\\configs\\app.json', 'plugin:fs|read_file': bytes('[]') }));
    expect(await pickJsonFile()).toEqual({ text: '[]', fileName: 'app.json' });
  });

  it.each([
    ['not JSON', bytes('key = value'), 'File is not valid JSON at line 1, column 1'],
    [
      'not UTF-8 (Latin-1)',
      new Uint8Array([0x7b, 0x22, 0xe9, 0x22, 0x3a, 0x31, 0x7d]),
      'File is not UTF-8 text: payment.json',
    ],
  ])('reports a file that is %s, and logs nothing', async (_, content, error) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    installBridge(answers({ ...dialogAnswer, 'plugin:fs|read_file': content }));
    expect(await pickJsonFile()).toEqual({ error });
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    ['the user cancels', { 'plugin:dialog|open': null }, false],
    ['the dialog fails', {}, true],
    [
      'the file cannot be read',
      {
        ...dialogAnswer,
        'plugin:fs|read_file': () => {
          throw 'Cannot read file';
        },
      },
      true,
    ],
  ])('changes nothing when %s', async (_, table, logged) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    installBridge(answers(table));
    expect(await pickJsonFile()).toBeNull();
    expect(warn.mock.calls).toEqual(logged ? [['File dialog not available']] : []);
  });
});

describe('what a chosen file gives the page', () => {
  const utf16 = (text) => new Uint8Array([0xff, 0xfe, ...[...text].flatMap((c) => [c.charCodeAt(0), 0])]);
  it.each([
    ['UTF-8 JSON', bytes('{"ключ":"ü"}'), { text: '{"ключ":"ü"}', fileName: 'a.json' }],
    [
      'a byte-order mark, dropped',
      new Uint8Array([0xef, 0xbb, 0xbf, ...bytes('{"a":1}')]),
      { text: '{"a":1}', fileName: 'a.json' },
    ],
    ['Latin-1', new Uint8Array([0x22, 0xe9, 0x22]), { error: 'File is not UTF-8 text: a.json' }],
    ['UTF-16 with its byte-order mark', utf16('{"a":1}'), { error: 'File is not UTF-8 text: a.json' }],
    ['an overlong form', new Uint8Array([0x22, 0xc0, 0xaf, 0x22]), { error: 'File is not UTF-8 text: a.json' }],
    [
      'a lone surrogate encoded',
      new Uint8Array([0x22, 0xed, 0xa0, 0x80, 0x22]),
      { error: 'File is not UTF-8 text: a.json' },
    ],
    ['an empty file', bytes(''), { error: 'File is not valid JSON at line 1, column 1' }],
    ['a trailing comma', bytes('{"a":1,}'), { error: 'File is not valid JSON at line 1, column 8' }],
    [
      'a fault after characters beyond one unit',
      bytes('{"😀":1 "b"}'),
      { error: 'File is not valid JSON at line 1, column 8' },
    ],
    [
      'a fault on a later line',
      bytes('{\r\n  "a": [1,\r\n  2\r\n  "b"]}'),
      { error: 'File is not valid JSON at line 4, column 3' },
    ],
    ['text after the document', bytes('{}\n{}'), { error: 'File is not valid JSON at line 2, column 1' }],
    ['a string left open', bytes('{"a":"x'), { error: 'File is not valid JSON at line 1, column 8' }],
  ])('%s', (_, content, expected) => {
    expect(fileDecision(content, 'a.json')).toEqual(expected);
  });
});

describe('the Import page', () => {
  const stored = { project: 'PaymentAPI', environment: 'Production', property_count: 3 };
  const projectField = () => screen.getByPlaceholderText('e.g. PaymentAPI');
  const envField = () => screen.getByPlaceholderText('e.g. Production, Development, UAT, Staging');
  const textArea = () => screen.getByPlaceholderText('{"appsettings": { ... }}');
  const storeButton = () => screen.getByRole('button', { name: /Store Config/ });

  it('tells an editor that admins only may import, and shows no form', async () => {
    await unlockedAt('editor', '/import');
    expect(screen.getByText('Admin access required')).toBeTruthy();
    expect(screen.getByText('Only admins can import config files')).toBeTruthy();
    expect(screen.queryByRole('heading', { level: 1 })).toBeNull();
    expect(screen.queryByPlaceholderText('e.g. PaymentAPI')).toBeNull();
  });

  it('stores trimmed names with the text unchanged, reports it, and takes the fresh project list', async () => {
    const fresh = [{ name: 'PaymentAPI', environments: [], created_at: '' }];
    const calls = await unlockedAt('admin', '/import', {
      table: { store_config: stored, get_session: { user: {}, projects: fresh } },
    });
    type(projectField(), ' PaymentAPI ');
    type(envField(), ' Production');
    type(textArea(), ' {"a": {"b": 1}} ');
    fireEvent.click(storeButton());
    await screen.findByText('Stored 3 properties for PaymentAPI / Production');
    const sent = calls.filter((c) => c.command === 'store_config').map((c) => c.args);
    expect(sent).toEqual([{ project: 'PaymentAPI', environment: 'Production', jsonContent: ' {"a": {"b": 1}} ' }]);
    await waitFor(() => expect(textArea().value).toBe(''));
    expect(projectField().value).toBe(' PaymentAPI ');
    expect(calls.at(-1).command).toBe('get_session');
    // The project list the page now holds feeds the suggestions.
    expect([...document.querySelectorAll('#project-suggestions option')].map((o) => o.value)).toEqual(['PaymentAPI']);
  });

  it.each([
    ['Yes', true],
    ['No', false],
  ])('asks before replacing a stored configuration, and %s decides', async (answer, stores) => {
    const projects = [
      { name: 'PaymentAPI', created_at: '', environments: [{ name: 'Production', property_count: 27 }] },
    ];
    const calls = await unlockedAt('admin', '/import', {
      projects,
      table: { store_config: stored, get_session: { user: {}, projects }, 'plugin:dialog|message': answer },
    });
    type(projectField(), 'paymentapi');
    type(envField(), 'PRODUCTION');
    type(textArea(), '{"a":1}');
    fireEvent.click(storeButton());
    await waitFor(() => expect(calls.some((c) => c.command === 'plugin:dialog|message')).toBe(true));
    const asked = calls.find((c) => c.command === 'plugin:dialog|message');
    expect(asked.args.message).toBe(
      'Replace the "Production" config of "PaymentAPI"? It holds 27 properties, which the imported file will replace.',
    );
    if (stores) {
      await screen.findByText('Stored 3 properties for PaymentAPI / Production');
    } else {
      await answersLanded();
      expect(textArea().value).toBe('{"a":1}');
      expect(screen.queryByRole('alert')).toBeNull();
    }
    expect(calls.filter((c) => c.command === 'store_config')).toHaveLength(stores ? 1 : 0);
  });

  it('asks nothing for a new environment of a stored project', async () => {
    const projects = [
      { name: 'PaymentAPI', created_at: '', environments: [{ name: 'Production', property_count: 2 }] },
    ];
    const calls = await unlockedAt('admin', '/import', {
      projects,
      table: { store_config: stored, get_session: { user: {}, projects } },
    });
    type(projectField(), 'PaymentAPI');
    type(envField(), 'Production2');
    type(textArea(), '{"a":1}');
    fireEvent.click(storeButton());
    await screen.findByText('Stored 3 properties for PaymentAPI / Production');
    expect(calls.some((c) => c.command === 'plugin:dialog|message')).toBe(false);
  });

  it("shows each page check without a call, and the back end's refusal unchanged", async () => {
    const calls = await unlockedAt('admin', '/import', {
      table: {
        store_config: () => {
          throw 'Access denied: Project name contains invalid characters';
        },
      },
    });
    fireEvent.click(storeButton());
    expect(screen.getByRole('alert').textContent).toBe('Project name is required');
    type(projectField(), 'a/b');
    type(envField(), 'dev');
    type(textArea(), '{"a":');
    expect(screen.getByRole('alert').textContent).toBe('Invalid JSON — please fix before importing');
    fireEvent.click(storeButton());
    expect(screen.getByRole('alert').textContent).toBe('Invalid JSON');
    expect(calls.some((c) => c.command === 'store_config')).toBe(false);
    type(textArea(), '{}');
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(storeButton());
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe('Access denied: Project name contains invalid characters'),
    );
    expect(textArea().value).toBe('{}');
  });

  it('puts a picked file in the text area and its name on the button, and keeps both on a file that is not JSON', async () => {
    let content = '{"from":"file"}';
    await unlockedAt('admin', '/import', {
      table: {
        'plugin:dialog|open': '/tmp/settings.json',
        'plugin:fs|read_file': () => bytes(content),
      },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Click to select a JSON file' }));
    await screen.findByText('settings.json');
    expect(textArea().value).toBe('{"from":"file"}');
    content = '{\n  "a": 1,\n  "b": tru\n}';
    fireEvent.click(screen.getByRole('button', { name: 'settings.json' }));
    await screen.findByText('File is not valid JSON at line 3, column 8');
    expect(textArea().value).toBe('{"from":"file"}');
    expect(screen.getByText('settings.json')).toBeTruthy();
  });

  it('says "Failed to store config" for a failure that is not a text, and leaving the page drops the form', async () => {
    await unlockedAt('admin', '/import', {
      table: {
        store_config: () => {
          throw new Error('bridge gone');
        },
      },
    });
    type(projectField(), 'api');
    type(envField(), 'dev');
    type(textArea(), '{}');
    fireEvent.click(storeButton());
    await screen.findByText('Failed to store config');
    navigate('/search');
    await screen.findByRole('heading', { level: 1, name: 'Search' });
    navigate('/import');
    expect((await screen.findByPlaceholderText('e.g. PaymentAPI')).value).toBe('');
  });
});
