import { afterEach, describe, expect, it } from 'vitest';
import * as commands from '../src/api/commands.js';
import { answers, installBridge, removeBridge } from './bridge_stub.js';

afterEach(removeBridge);

const user = { id: 'u1', username: 'alice', role: 'admin' };
const projects = [{ name: 'api', environments: [], created_at: 't' }];

// wrapper, its arguments, the command, the argument object in key order, the reply, the result
const table = [
  ['checkVault', ['/v'], 'check_vault', { vaultPath: '/v' }, true, true],
  [
    'initVault',
    [' /v ', 'alice', 'pass phrase'],
    'init_vault',
    { vaultPath: ' /v ', username: 'alice', passphrase: 'pass phrase' },
    { user, projects },
    { user, projects, vaultPath: ' /v ' },
  ],
  [
    'unlockVault',
    ['/v', 'Alice', ' p '],
    'unlock_vault',
    { vaultPath: '/v', username: 'Alice', passphrase: ' p ' },
    { user, projects },
    { user, projects, vaultPath: '/v' },
  ],
  [
    'unlockVault',
    ['/v', 'Alice', ' p ', true],
    'unlock_vault',
    { vaultPath: '/v', username: 'Alice', passphrase: ' p ', repairMembers: true },
    { user, projects },
    { user, projects, vaultPath: '/v' },
  ],
  [
    'unlockVault',
    ['/v', 'Alice', ' p ', false],
    'unlock_vault',
    { vaultPath: '/v', username: 'Alice', passphrase: ' p ' },
    { user, projects },
    { user, projects, vaultPath: '/v' },
  ],
  ['lockVault', [], 'lock_vault', {}, null, undefined],
  ['getSession', [], 'get_session', {}, { user, projects }, { user, projects, vaultPath: '' }],
  ['getConfig', ['api', 'dev'], 'get_config', { project: 'api', environment: 'dev' }, { n: 1 }, { n: 1 }],
  [
    'getConfig',
    ['api', 'dev', '9f0c'],
    'get_config',
    { project: 'api', environment: 'dev', version: '9f0c' },
    { n: 2 },
    { n: 2 },
  ],
  [
    'resolveVersion',
    ['api', 'dev', '9f0c', true],
    'resolve_version',
    { project: 'api', environment: 'dev', id: '9f0c', keep: true },
    { c: 4 },
    { c: 4 },
  ],
  [
    'resolveVersion',
    ['api', 'dev', '9f0c', false],
    'resolve_version',
    { project: 'api', environment: 'dev', id: '9f0c', keep: false },
    { c: 5 },
    { c: 5 },
  ],
  [
    'resolveVersion',
    ['api', 'dev', '9f0c', true, '2026-12-01T10:00:00Z'],
    'resolve_version',
    { project: 'api', environment: 'dev', id: '9f0c', keep: true, expectedUpdatedAt: '2026-12-01T10:00:00Z' },
    { c: 6 },
    { c: 6 },
  ],
  [
    'storeConfig',
    ['api', 'dev', '{"a":1}'],
    'store_config',
    { project: 'api', environment: 'dev', jsonContent: '{"a":1}' },
    { s: 1 },
    { s: 1 },
  ],
  [
    'updateProperty',
    ['api', 'dev', 'db:host', ' x '],
    'update_property',
    { project: 'api', environment: 'dev', propertyKey: 'db:host', newValue: ' x ' },
    { c: 1 },
    { c: 1 },
  ],
  [
    'deleteProperty',
    ['api', 'dev', 'db:host'],
    'delete_property',
    { project: 'api', environment: 'dev', propertyKey: 'db:host' },
    { c: 2 },
    { c: 2 },
  ],
  [
    'updateConfigRaw',
    ['api', 'dev', '{}', '2026-12-01T10:00:00Z'],
    'update_config_raw',
    { project: 'api', environment: 'dev', jsonContent: '{}', expectedUpdatedAt: '2026-12-01T10:00:00Z' },
    { c: 3 },
    { c: 3 },
  ],
  ['renameProject', ['api', ' API '], 'rename_project', { oldName: 'api', newName: ' API ' }, projects, projects],
  [
    'deleteEnvironment',
    ['api', 'dev'],
    'delete_environment',
    { project: 'api', environment: 'dev' },
    projects,
    projects,
  ],
  ['searchConfigs', [' db '], 'search_configs', { query: ' db ' }, [], []],
  [
    'addUser',
    ['bob', 'Viewer', 'secret12'],
    'add_user',
    { username: 'bob', role: 'Viewer', newPassphrase: 'secret12' },
    user,
    user,
  ],
  ['removeUser', ['bob'], 'remove_user', { username: 'bob' }, null, undefined],
  ['listUsers', [], 'list_users', {}, { users: [user] }, [user]],
];

describe('command wrappers', () => {
  it.each(table)(
    '%s sends its command with the argument keys in order',
    async (wrapper, args, command, sent, reply, result) => {
      const calls = installBridge(() => reply);
      await expect(commands[wrapper](...args)).resolves.toEqual(result);
      expect(calls).toHaveLength(1);
      expect(calls[0].command).toBe(command);
      expect(calls[0].args).toEqual(sent);
      expect(Object.keys(calls[0].args)).toEqual(Object.keys(sent));
    },
  );

  it('covers every wrapper the module offers', () => {
    expect(Object.keys(commands).sort()).toEqual([...new Set(table.map(([wrapper]) => wrapper))].sort());
  });

  it.each(table.filter(([wrapper]) => wrapper !== 'getSession'))(
    '%s passes a command failure on unchanged',
    async (wrapper, args) => {
      installBridge(() => {
        throw 'Access denied: Vault is locked';
      });
      await expect(commands[wrapper](...args)).rejects.toBe('Access denied: Vault is locked');
    },
  );

  it.each([
    ['a command error', answers({})],
    ['a reply without fields', () => null],
  ])('getSession turns %s into null', async (_, handler) => {
    installBridge(handler);
    await expect(commands.getSession()).resolves.toBeNull();
  });

  it('getSession gives null without a bridge, where the others fail with an Error', async () => {
    await expect(commands.getSession()).resolves.toBeNull();
    await expect(commands.checkVault('/v')).rejects.toBeInstanceOf(Error);
  });
});
