import { describe, expect, it } from 'vitest';
import { canSeeEnvironment, envBadgeClass, sortByEnvironmentOrder } from '../src/lib/environments.js';
import { joinPath, splitPath } from '../src/lib/paths.js';

const envs = (...names) => names.map((name) => ({ name, property_count: 0 }));

describe('sortByEnvironmentOrder', () => {
  it.each([
    [
      ['Production', 'qa', 'Dev', 'sandbox', 'UAT'],
      ['Dev', 'UAT', 'Production', 'qa', 'sandbox'],
    ],
    [
      ['prod', 'production', 'staging', 'uat', 'dev', 'development'],
      ['development', 'dev', 'uat', 'staging', 'production', 'prod'],
    ],
    [
      ['zeta', 'alpha', 'mid'],
      ['zeta', 'alpha', 'mid'],
    ],
    [
      ['b', 'STAGING', 'a', 'Development'],
      ['Development', 'STAGING', 'b', 'a'],
    ],
    [[], []],
  ])('%j comes out as %j', (input, output) => {
    expect(sortByEnvironmentOrder(envs(...input)).map((env) => env.name)).toEqual(output);
  });

  it('returns a new list and leaves the stored one alone', () => {
    const stored = envs('prod', 'dev');
    const sorted = sortByEnvironmentOrder(stored);
    expect(sorted).not.toBe(stored);
    expect(stored.map((env) => env.name)).toEqual(['prod', 'dev']);
  });
});

describe('canSeeEnvironment', () => {
  it.each([
    ['developer', 'UAT', true],
    ['developer', 'development', true],
    ['developer', 'Dev', true],
    ['developer', 'staging', false],
    ['developer', 'production', false],
    ['developer', 'dev ', false],
    ['viewer', 'production', true],
    ['editor', 'staging', true],
    ['admin', 'anything', true],
  ])('%s may see %j: %s', (role, name, visible) => {
    expect(canSeeEnvironment(role, name)).toBe(visible);
  });
});

describe('envBadgeClass', () => {
  it.each([
    ['Prod', 'text-red'],
    ['production', 'text-red'],
    ['DEV', 'text-green'],
    ['development', 'text-green'],
    ['Uat', 'text-blue'],
    ['staging', 'text-orange'],
    ['QA', 'text-vault-300'],
    ['constructor', 'text-vault-300'],
  ])('%s takes %s', (name, textClass) => {
    expect(envBadgeClass(name).split(' ')).toContain(textClass);
  });
});

describe('splitPath', () => {
  it.each([
    ['/home/me/out/appsettings.uat.json', '/home/me/out', 'appsettings.uat.json'],
    ['C:\\Exports\\a.json', 'C:\\Exports', 'a.json'],
    ['C:\\mixed/dir\\a.json', 'C:\\mixed/dir', 'a.json'],
    ['/mixed\\dir/a.json', '/mixed\\dir', 'a.json'],
    ['appsettings.json', '', 'appsettings.json'],
    ['/top.json', '', 'top.json'],
    ['dir/', 'dir', ''],
  ])('%j splits into %j and %j', (path, folder, fileName) => {
    expect(splitPath(path)).toEqual({ folder, fileName });
  });
});

describe('joinPath', () => {
  it.each([
    ['C:\\Exports\\', 'a.json', 'C:\\Exports\\a.json'],
    ['C:\\Exports', 'a.json', 'C:\\Exports\\a.json'],
    ['/home/me/out', 'a.json', '/home/me/out/a.json'],
    ['/home/me/out/', 'a.json', '/home/me/out/a.json'],
    ['/home/me\\odd/', 'a.json', '/home/me\\odd\\a.json'],
    ['', 'a.json', 'a.json'],
    [undefined, 'a.json', 'a.json'],
    [null, 'a.json', 'a.json'],
    ['/', 'a.json', '/a.json'],
  ])('%j and %j give %j', (folder, fileName, path) => {
    expect(joinPath(folder, fileName)).toBe(path);
  });
});
