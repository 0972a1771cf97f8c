import { describe, expect, it } from 'vitest';
import { parentIndex, treeKeyMove } from '../src/components/tree/treeKeys.js';
import { nodeId, visibleRows } from '../src/components/tree/visibleRows.js';

// Rows 0 the root, 1 db (open), 2 db:host, 3 db:pool (closed by the depth rule),
// 4 empty (open, no members), 5 debug.
const document = { db: { host: 'h', pool: { max: 5 } }, empty: {}, debug: true };
const { rows } = visibleRows(document, new Map());

describe('the keys of the tree', () => {
  it('walks the rows this table names', () => {
    expect(rows.map((row) => row.keyPath)).toEqual(['', 'db', 'db:host', 'db:pool', 'empty', 'debug']);
  });

  it.each([
    ['Down goes to the next row', 0, 'ArrowDown', { focus: 1 }],
    ['Down past a closed container goes to the row after it', 3, 'ArrowDown', { focus: 4 }],
    ['Down on the last row stays', 5, 'ArrowDown', { focus: 5 }],
    ['Up goes to the row before', 2, 'ArrowUp', { focus: 1 }],
    ['Up on the first row stays', 0, 'ArrowUp', { focus: 0 }],
    ['Home goes to the first row', 4, 'Home', { focus: 0 }],
    ['End goes to the last row', 0, 'End', { focus: 5 }],
    ['Right opens a closed container', 3, 'ArrowRight', { toggle: 3 }],
    ['Right on an open container goes to its first child', 1, 'ArrowRight', { focus: 2 }],
    ['Right on an open container without children stays', 4, 'ArrowRight', { focus: 4 }],
    ['Right on a leaf stays', 2, 'ArrowRight', { focus: 2 }],
    ['Left closes an open container', 1, 'ArrowLeft', { toggle: 1 }],
    ['Left closes the open root', 0, 'ArrowLeft', { toggle: 0 }],
    ['Left on a leaf goes to its parent', 2, 'ArrowLeft', { focus: 1 }],
    ['Left on a closed container goes to its parent', 3, 'ArrowLeft', { focus: 1 }],
    ['Left on a top-level leaf goes to the root past the rows between', 5, 'ArrowLeft', { focus: 0 }],
    ['Enter is left to the row', 2, 'Enter', null],
    ['Tab is left to the page', 2, 'Tab', null],
    ['a letter is left to the page', 2, 'a', null],
  ])('%s', (_, index, key, expected) => {
    expect(treeKeyMove(rows, index, key)).toEqual(expected);
  });

  it('Left on the closed root, the one row left, stays', () => {
    const closed = visibleRows(document, new Map([['', false]])).rows;
    expect(closed).toHaveLength(1);
    expect(treeKeyMove(closed, 0, 'ArrowLeft')).toEqual({ focus: 0 });
  });

  it('a bare document is one row that every move keeps', () => {
    const bare = visibleRows(42, new Map()).rows;
    for (const key of ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Home', 'End']) {
      expect(treeKeyMove(bare, 0, key)).toEqual({ focus: 0 });
    }
  });

  it.each([
    [2, 1],
    [3, 1],
    [5, 0],
    [1, 0],
    [0, -1],
  ])('the parent of row %i is row %i', (index, parent) => {
    expect(parentIndex(rows, index)).toBe(parent);
  });

  it('a deeper opened row finds its parent past a sibling open below it', () => {
    const opened = visibleRows(document, new Map([[nodeId(nodeId('', 'db'), 'pool'), true]])).rows;
    // 3 db:pool, 4 db:pool:max, 5 empty, 6 debug.
    expect(opened.map((row) => row.keyPath).slice(3)).toEqual(['db:pool', 'db:pool:max', 'empty', 'debug']);
    expect(treeKeyMove(opened, 4, 'ArrowLeft')).toEqual({ focus: 3 });
    expect(treeKeyMove(opened, 6, 'ArrowLeft')).toEqual({ focus: 0 });
  });
});
