import { describe, expect, it } from 'vitest';
import {
  copyTextOf,
  countKeyPaths,
  editTextOf,
  formatValue,
  isMarked,
  keyPathsOf,
  markFilter,
} from '../src/components/tree/treeModel.js';

describe('key paths', () => {
  it.each([
    [
      'nested objects',
      { db: { host: 'h', pool: { max: 5 } }, debug: true },
      ['db', 'db:host', 'db:pool', 'db:pool:max', 'debug'],
    ],
    [
      'array elements by index',
      { servers: ['a', { host: 'b' }] },
      ['servers', 'servers:0', 'servers:1', 'servers:1:host'],
    ],
    ['an empty key below a member keeps its colon', { x: { '': 1 } }, ['x', 'x:']],
    ['an empty key at the top level is the empty path', { '': 5 }, ['']],
    ['members of an empty-key object stand alone, as flattening names them', { '': { a: 1 } }, ['', 'a']],
    ['an empty key below an empty key', { x: { '': { '': 2 } } }, ['x', 'x:', 'x::']],
    ['keys are joined without escaping', { 'a:b': { 'c d': 1, ü: 2 } }, ['a:b', 'a:b:c d', 'a:b:ü']],
  ])('%s', (_, document, expected) => {
    expect(keyPathsOf(document)).toEqual(expected);
  });

  // Counts are asked for existing paths only: a leaf's path for editing, any node's for removal.
  it.each([
    [
      'shared by a colon key and a nested member, and by an empty top-level key',
      { '': { a: 1 }, a: 2, b: { c: 3 }, 'b:c': 4, d: { e: 5 } },
      { a: 2, 'b:c': 2, 'd:e': 1 },
      { a: 2, 'b:c': 2, b: 1, d: 1, '': 1 },
    ],
    ['shared only through an empty top-level key', { '': { x: 1 }, x: { y: 2 } }, { x: 1, 'x:y': 1 }, { x: 2, '': 1 }],
    [
      'a colon key in an array that repeats nothing',
      { l: [{ 'p:q': 1 }, { p: { q: 2 } }] },
      { 'l:0:p:q': 1, 'l:1:p:q': 1 },
      { 'l:1:p': 1 },
    ],
    [
      'a colon key in an array making the same path',
      { s: [{ 'p:q': 1, p: { q: 2 } }] },
      { 's:0:p:q': 2 },
      { 's:0:p:q': 2, 's:0:p': 1 },
    ],
    [
      'no key that can repeat',
      { a: { b: [1, { c: 2 }] }, 'd e': 3 },
      { 'a:b:0': 1, 'a:b:1:c': 1, 'd e': 1 },
      { a: 1, 'a:b:1': 1 },
    ],
  ])('counts leaves and nodes per key path: %s', (_, document, leaves, nodes) => {
    const counts = countKeyPaths(document);
    expect(Object.fromEntries(Object.keys(leaves).map((path) => [path, counts.leafCount(path)]))).toEqual(leaves);
    expect(Object.fromEntries(Object.keys(nodes).map((path) => [path, counts.nodeCount(path)]))).toEqual(nodes);
  });

  it('a bare document has no key paths', () => {
    for (const bare of [5, 'text', null, true]) expect(keyPathsOf(bare)).toEqual([]);
    expect(keyPathsOf([1, 2])).toEqual(['0', '1']);
  });
});

describe('formatValue', () => {
  it.each([
    ['a string, quoted and unescaped', 'say "hi"\n', '"say "hi"\n"', 'text-tree-string'],
    ['an empty string', '', '""', 'text-tree-string'],
    ['an integer', 8080, '8080', 'text-tree-number'],
    ['a fraction', 0.5, '0.5', 'text-tree-number'],
    ['an integer above 2^53, as parsed', JSON.parse('9007199254740993'), '9007199254740992', 'text-tree-number'],
    ['a negative exponent', -1e-7, '-1e-7', 'text-tree-number'],
    ['true', true, 'true', 'text-tree-boolean'],
    ['false', false, 'false', 'text-tree-boolean'],
    ['null, in italics', null, 'null', 'text-tree-null italic'],
  ])('%s', (_, value, text, colour) => {
    expect(formatValue(value)).toEqual({ text, colour });
  });
});

describe('copy and edit texts', () => {
  it.each([
    ['abc', 'abc', 'abc'],
    ['8080', '8080', '8080'],
    [42, '42', '42'],
    [true, 'true', 'true'],
    [null, 'null', 'null'],
  ])('%j copies as %j and edits as %j', (value, copied, edited) => {
    expect(copyTextOf(value)).toBe(copied);
    expect(editTextOf(value)).toBe(edited);
  });
});

describe("copy and edit texts from the value's own text", () => {
  it.each([
    ['an integer beyond 2^53', '12345678901234567891', '12345678901234567891', '12345678901234567891'],
    ['an exponent form', '-1.50E+300', '-1.50E+300', '-1.50E+300'],
    ['an array', ' [9007199254740993 , 1] ', '[\n  9007199254740993,\n  1\n]', '[9007199254740993,1]'],
    [
      'an object',
      '{"id": 12345678901234567891, "s": "a\\u0041"}',
      '{\n  "id": 12345678901234567891,\n  "s": "aA"\n}',
      '{"id":12345678901234567891,"s":"aA"}',
    ],
  ])('%s', (_, exact, copied, edited) => {
    const value = JSON.parse(exact);
    expect(copyTextOf(value, exact)).toBe(copied);
    expect(editTextOf(value, exact)).toBe(edited);
  });

  it('a string is its own text, whatever the JSON text holds', () => {
    expect(copyTextOf('a"b', '"a\\"b"')).toBe('a"b');
    expect(editTextOf('a"b', '"a\\"b"')).toBe('a"b');
  });
});

describe('filter marks', () => {
  it.each([
    ['POOL', 'db:pool', true],
    ['POOL', 'db:pool:max', true],
    ['POOL', 'db:host', false],
    ['', 'db:pool', false],
    // Full Unicode lower-casing: the capital sharp s, dotted capital I and Greek capitals.
    ['ẞ', 'straße', true],
    ['İ', 'i̇d', true],
    ['ΣΟΦΊΑ', 'σοφία', true],
    ['ÄPFEL', 'Äpfel:rot'.toLowerCase(), true],
    ['x:', 'x:', true],
    [':', 'db', false],
  ])('the filter %j marks %j: %s', (filter, lowerPath, marked) => {
    expect(isMarked(lowerPath, markFilter(filter))).toBe(marked);
  });
});
