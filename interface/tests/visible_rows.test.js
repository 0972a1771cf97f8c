import { describe, expect, it } from 'vitest';
import { MARGIN_ROWS, UNMEASURED_HEIGHT, rowWindow, scrollTopShowing } from '../src/components/tree/rowWindow.js';
import { lowerKeyPaths, markFilter, markedKeyPaths } from '../src/components/tree/treeModel.js';
import { isBelow, nodeId, visibleRows, withoutBelow } from '../src/components/tree/visibleRows.js';

const sample = { db: { host: 'localhost', pool: { max: 5 } }, debug: true };

// Each row as its depth, key path and what a container shows: "+" open, "-" closed.
const outline = ({ rows }) =>
  rows.map((row) => `${row.depth} ${row.keyPath}${row.container ? (row.expanded ? ' +' : ' -') + row.size : ''}`);

const idOf = (...names) => names.reduce(nodeId, '');

// Opens or closes the container at the chain of key names, as a click on its row does.
function toggle(document, expanded, ...names) {
  const row = visibleRows(document, expanded).rows.find((candidate) => candidate.id === idOf(...names));
  const next = new Map(row.expanded ? withoutBelow(expanded, row.id) : expanded);
  return next.set(row.id, !row.expanded);
}

describe('the visible rows', () => {
  it.each([
    [
      'the depth rule opens the root and top-level members only',
      sample,
      new Map(),
      ['0  +2', '1 db +2', '2 db:host', '2 db:pool -1', '1 debug'],
    ],
    [
      'an opened deeper container shows its members',
      sample,
      new Map([[idOf('db', 'pool'), true]]),
      ['0  +2', '1 db +2', '2 db:host', '2 db:pool +1', '3 db:pool:max', '1 debug'],
    ],
    [
      'a closed top-level member hides everything below it',
      sample,
      new Map([[idOf('db'), false]]),
      ['0  +2', '1 db -2', '1 debug'],
    ],
    ['a closed root shows its row alone', sample, new Map([['', false]]), ['0  -2']],
    [
      'arrays by index',
      { servers: ['a', { host: 'b' }] },
      new Map(),
      ['0  +1', '1 servers +2', '2 servers:0', '2 servers:1 -1'],
    ],
    ['empty containers', { a: {}, b: [] }, new Map(), ['0  +2', '1 a +0', '1 b +0']],
    ['a bare document is one row', 42, new Map(), ['0 ']],
  ])('%s', (_, document, expanded, expected) => {
    expect(outline(visibleRows(document, expanded))).toEqual(expected);
  });

  it('closing a container drops the states below it; opening it again starts them by the depth rule', () => {
    let expanded = toggle(sample, new Map(), 'db', 'pool');
    expect(outline(visibleRows(sample, expanded))).toContain('3 db:pool:max');
    expanded = toggle(sample, expanded, 'db');
    expect([...expanded.keys()]).toEqual([idOf('db')]);
    expanded = toggle(sample, expanded, 'db');
    expect(outline(visibleRows(sample, expanded))).toContain('2 db:pool -1');
  });

  it('a new document keeps the states of nodes whose key names stay, and drops the others', () => {
    const expanded = new Map([
      [idOf('db', 'pool'), true],
      [idOf('gone'), false],
    ]);
    const editors = new Map([
      [idOf('db', 'host'), 'typed'],
      [idOf('db', 'pool', 'max'), '6'],
      [idOf('nothere'), 'x'],
    ]);
    const next = { db: { host: 'h2', pool: { max: 6, min: 1 } }, debug: { now: 'an object' } };
    const visible = visibleRows(next, expanded, editors);
    expect(outline(visible)).toEqual([
      '0  +2',
      '1 db +2',
      '2 db:host',
      '2 db:pool +2',
      '3 db:pool:max',
      '3 db:pool:min',
      '1 debug +1',
      '2 debug:now',
    ]);
    // debug, a leaf before, is a container now and opens by the depth rule.
    expect([...visible.expanded]).toEqual([[idOf('db', 'pool'), true]]);
    expect([...visible.editors]).toEqual([
      [idOf('db', 'host'), 'typed'],
      [idOf('db', 'pool', 'max'), '6'],
    ]);
    // An editor below a closed container is dropped with it.
    const closed = visibleRows(next, new Map([[idOf('db'), false]]), editors);
    expect(closed.editors.size).toBe(0);
  });

  it('a leaf that became a container loses its editor', () => {
    const visible = visibleRows({ a: { b: 1 } }, new Map(), new Map([[idOf('a'), 'text']]));
    expect(visible.editors.size).toBe(0);
  });

  it('ids tell nodes apart whose key paths read alike', () => {
    const document = { 'a:b': { c: 1 }, a: { 'b:c': 2, b: { c: 3 } } };
    const rows = visibleRows(document, new Map([[idOf('a', 'b'), true]])).rows;
    const cPaths = rows.filter((row) => row.keyPath === 'a:b:c');
    expect(cPaths).toHaveLength(3);
    expect(new Set(cPaths.map((row) => row.id)).size).toBe(3);
    expect(new Set(rows.map((row) => row.id)).size).toBe(rows.length);
  });

  it.each([
    [['a'], ['a', 'b'], true],
    [['a'], ['a'], false],
    [['a'], ['ab'], false],
    [['a'], ['a1:'], false],
    [['1'], ['1', '1'], true],
    [['1'], ['11'], false],
    [[''], ['', 'x'], true],
    [[''], ['x'], false],
  ])('%j holds %j below it: %s', (container, node, below) => {
    expect(isBelow(idOf(...node), idOf(...container))).toBe(below);
  });
});

describe('filter marks over the whole document', () => {
  const marksOf = (document, filter) => {
    const marked = markedKeyPaths(lowerKeyPaths(document), markFilter(filter));
    return marked && [...marked].sort();
  };

  it.each([
    ['POOL', ['db:pool', 'db:pool:max']],
    ['o', ['db:host', 'db:pool', 'db:pool:max']],
    ['db:pool:', ['db:pool:max']],
    ['nothing', []],
    ['', null],
  ])('%j marks %j, also below the closed pool', (filter, expected) => {
    expect(marksOf(sample, filter)).toEqual(expected);
  });

  it('marks follow full Unicode lower-casing', () => {
    expect(marksOf({ Straße: { İd: 1 } }, 'STRASSE')).toEqual([]);
    expect(marksOf({ Straße: { İd: 1 } }, 'ẞ')).toEqual(['Straße', 'Straße:İd']);
    expect(marksOf({ ΣΟΦΊΑ: 1 }, 'σοφία')).toEqual(['ΣΟΦΊΑ']);
  });
});

describe('the window of drawn rows', () => {
  it.each([
    ['the top', 1000, 0, 240, { start: 0, end: 10 + MARGIN_ROWS }],
    ['a middle position', 1000, 2400, 240, { start: 100 - MARGIN_ROWS, end: 110 + MARGIN_ROWS }],
    ['between rows', 1000, 2412, 240, { start: 100 - MARGIN_ROWS, end: 111 + MARGIN_ROWS }],
    ['the end', 1000, 24000 - 240, 240, { start: 990 - MARGIN_ROWS, end: 1000 }],
    ['a list shorter than the box', 3, 0, 240, { start: 0, end: 3 }],
    ['a scroll past a list that shrank', 5, 24000, 240, { start: 0, end: 5 }],
    ['no rows', 0, 0, 240, { start: 0, end: 0 }],
    ['a box not yet laid out', 1000, 0, 0, { start: 0, end: UNMEASURED_HEIGHT / 24 + MARGIN_ROWS }],
  ])('%s', (_, count, top, height, expected) => {
    expect(rowWindow(count, 24, top, height)).toEqual(expected);
  });

  it.each([
    ['a row in view stays', 12, 240, 240, 240],
    ['a row below comes to the bottom', 30, 240, 240, 31 * 24 - 240],
    ['a row above comes to the top', 3, 240, 240, 72],
    ['a half-shown row at the bottom is shown whole', 19, 240, 240, 20 * 24 - 240],
  ])('%s', (_, index, top, height, expected) => {
    expect(scrollTopShowing(index, 24, top, height)).toBe(expected);
  });
});
