import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { JsonTree } from '../src/components/tree/JsonTree.jsx';
import { answersLanded, installBridge, removeBridge, installClipboard } from './bridge_stub.js';

const sample = { db: { host: 'localhost', pool: { max: 5 } }, debug: true };

const items = (container) => [...container.querySelectorAll('[role=treeitem]')];
// Rows as drawn: the key label and size or value of each row, top to bottom.
const rows = (container) => items(container).map((row) => row.textContent.replace(/\s+/g, ' ').trim());

// A row's key as drawn: its text up to a leaf's ":" or a container's size.
const keyOf = (row) => row.textContent.match(/^[^:{[]*/)[0];
const rowOf = (container, key) => items(container).find((row) => keyOf(row) === key);

const marked = (container) => [...container.querySelectorAll('mark')].map((label) => label.textContent);

let clipboard;
beforeEach(() => {
  clipboard = installClipboard();
});
afterEach(() => {
  cleanup();
  removeBridge();
});

describe('drawing', () => {
  it('opens the root and the top-level members; deeper containers start collapsed', () => {
    const { container } = render(<JsonTree data={sample} />);
    expect(rows(container)).toEqual(['{2}', 'db{2}', 'host:"localhost"', 'pool{1}', 'debug:true']);
    expect(screen.queryByTitle(/Remove/)).toBeNull();
    expect(screen.getAllByTitle('Copy value')).toHaveLength(2);
  });

  it("draws every row's actions, shown only by hover or focus through style", () => {
    const { container } = render(<JsonTree data={sample} editable onEdit={() => {}} onDelete={() => {}} />);
    expect([...rowOf(container, 'host').querySelectorAll('button')].map((b) => b.title)).toEqual([
      'Copy value',
      'Edit value',
      'Delete property',
    ]);
    expect(screen.getByTitle('Remove pool and all its children')).toBeTruthy();
    // Each action's holder in its row: the actions' box of a leaf, a container's one button.
    const groups = items(container).flatMap((row) =>
      [...row.querySelectorAll('button')].map((button) => button.closest('[role=treeitem] > *')),
    );
    expect(groups).toHaveLength(8);
    for (const holder of groups) {
      expect(holder.className.split(' ')).toEqual(
        expect.arrayContaining(['invisible', 'group-hover:visible', 'group-focus-within:visible']),
      );
    }
  });

  it('a click toggles a container, and the expanded states survive a redraw with new data', () => {
    const tree = (data) => <JsonTree data={data} editable onEdit={() => {}} onDelete={() => {}} />;
    const { container, rerender } = render(tree(sample));
    fireEvent.click(screen.getByText('pool'));
    fireEvent.click(screen.getByText('debug').closest('[role=treeitem]').querySelector('[title="Edit value"]'));
    fireEvent.input(screen.getByLabelText('New value'), { target: { value: 'typed so far' } });
    rerender(tree({ db: { host: 'h2', pool: { max: 6 } }, debug: false }));
    expect(rows(container)).toEqual(['{2}', 'db{2}', 'host:"h2"', 'pool{1}', 'max:6', 'debug:SaveEsc']);
    expect(screen.getByLabelText('New value').value).toBe('typed so far');
  });

  it("collapsing a container drops its children's states", () => {
    const { container } = render(<JsonTree data={sample} />);
    fireEvent.click(screen.getByText('pool'));
    expect(rows(container)).toContain('max:5');
    fireEvent.click(screen.getByText('db'));
    fireEvent.click(screen.getByText('db'));
    expect(rows(container)).not.toContain('max:5');
  });

  it('arrays draw their elements by index', () => {
    const { container } = render(<JsonTree data={{ servers: ['a', 'b'] }} />);
    expect(rows(container)).toEqual(['{1}', 'servers[2]', '0:"a"', '1:"b"']);
  });

  it('a bare document is one leaf without a key, edit or removal', () => {
    const { container } = render(<JsonTree data={42} editable onEdit={() => {}} onDelete={() => {}} />);
    expect(rows(container)).toEqual(['42']);
    expect(screen.getByTitle('Copy value')).toBeTruthy();
    expect(screen.queryByTitle('Edit value')).toBeNull();
    expect(screen.queryByTitle('Delete property')).toBeNull();
  });

  it('marks the keys whose key path holds the filter, and nothing else', () => {
    const { container, rerender } = render(<JsonTree data={sample} searchHighlight="POOL" />);
    fireEvent.click(screen.getByText('pool'));
    expect(marked(container)).toEqual(['pool', 'max']);
    rerender(<JsonTree data={sample} searchHighlight="o" />);
    expect(marked(container)).toEqual(['host', 'pool', 'max']);
    rerender(<JsonTree data={sample} searchHighlight="" />);
    expect(marked(container)).toEqual([]);
  });
});

describe('editing', () => {
  const edit = (key, onEdit, data = sample) => {
    const { container } = render(<JsonTree data={data} editable onEdit={onEdit} onDelete={() => {}} />);
    fireEvent.click(rowOf(container, key).querySelector('[title="Edit value"]'));
    return screen.getByLabelText('New value');
  };

  it.each([
    ['a string starts unquoted', { port: '8080' }, 'port', '8080'],
    ['a number as compact JSON', { port: 8080 }, 'port', '8080'],
    ['null as its literal', { x: null }, 'x', 'null'],
  ])('%s', (_, data, key, text) => {
    expect(edit(key, () => {}, data).value).toBe(text);
  });

  it('Enter sends the key path and the text unchanged, even when it was not changed', () => {
    const onEdit = vi.fn();
    const field = edit('host', onEdit);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onEdit).toHaveBeenCalledWith('db:host', 'localhost');
    expect(screen.queryByLabelText('New value')).toBeNull();
  });

  it('"Save" sends the typed text untrimmed; Escape and "Esc" send nothing', () => {
    const onEdit = vi.fn();
    let field = edit('host', onEdit);
    fireEvent.input(field, { target: { value: ' "8080" ' } });
    fireEvent.click(screen.getByText('Save'));
    expect(onEdit).toHaveBeenCalledWith('db:host', ' "8080" ');
    cleanup();
    onEdit.mockClear();
    field = edit('host', onEdit);
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(screen.queryByLabelText('New value')).toBeNull();
    fireEvent.click(rowOf(document.body, 'host').querySelector('[title="Edit value"]'));
    fireEvent.click(screen.getByText('Esc'));
    expect(onEdit).not.toHaveBeenCalled();
  });

  it('offers edit and removal only where the key path reaches exactly that member', () => {
    const data = { '': { a: 1 }, a: 2, x: { '': 3 }, top: { '': 4 } };
    const { container } = render(<JsonTree data={data} editable onEdit={() => {}} onDelete={() => {}} />);
    const actions = (key) => [...rowOf(container, key).querySelectorAll('button')].map((button) => button.title);
    // "a" is the key path of two members: neither is offered.
    expect(actions('a')).toEqual(['Copy value']);
    const emptyKeyRows = items(container).filter((row) => row.textContent.startsWith(':'));
    expect(emptyKeyRows.map((row) => [...row.querySelectorAll('button')].map((b) => b.title))).toEqual([
      ['Copy value', 'Edit value', 'Delete property'],
      ['Copy value', 'Edit value', 'Delete property'],
    ]);
    // The top-level empty-key object has the empty key path: no removal.
    expect(screen.queryByTitle('Remove node and all its children')).toBeNull();
    expect(screen.getByTitle('Remove x and all its children')).toBeTruthy();
  });
});

describe('removal', () => {
  const removeWith = async (answer) => {
    const calls = installBridge(() => {
      if (answer instanceof Error) throw answer;
      return answer;
    });
    const onDelete = vi.fn();
    render(<JsonTree data={sample} editable onEdit={() => {}} onDelete={onDelete} />);
    fireEvent.click(screen.getByTitle('Remove pool and all its children'));
    await waitFor(() => expect(calls).toHaveLength(1));
    await answersLanded();
    return { calls, onDelete };
  };

  it('asks the question with Yes and No and removes on Yes', async () => {
    const { calls, onDelete } = await removeWith('Yes');
    expect(calls[0].command).toBe('plugin:dialog|message');
    expect(calls[0].args.message).toBe('Remove "db:pool" from this config? This cannot be undone.');
    expect(calls[0].args.buttons).toEqual(['Yes', 'No']);
    expect(onDelete).toHaveBeenCalledWith('db:pool');
  });

  it.each([
    ['"No"', 'No'],
    ['a closed dialog, which answers with the last button', 'No'],
    ['an answer that is not the yes label', 0],
    ['a failed call', new Error('dialog down')],
  ])('%s removes nothing', async (_, answer) => {
    const { onDelete } = await removeWith(answer);
    expect(onDelete).not.toHaveBeenCalled();
  });
});

describe('copy', () => {
  it.each([
    ['host', '"localhost"', 'localhost'],
    ['debug', 'true', 'true'],
  ])('"Copy value" of %s puts %s on the clipboard as %j and shows a check mark', async (key, _, text) => {
    const { container } = render(<JsonTree data={sample} />);
    const button = rowOf(container, key).querySelector('[title="Copy value"]');
    fireEvent.click(button);
    await waitFor(() => expect(button.querySelector('svg.lucide-check')).not.toBeNull());
    expect(clipboard.postMessage).toHaveBeenCalledWith(text);
  });

  it('a copy the clipboard refuses shows no check mark', async () => {
    clipboard.postMessage.mockImplementation(() => Promise.reject(new Error('denied')));
    const { container } = render(<JsonTree data={{ x: null }} />);
    const button = rowOf(container, 'x').querySelector('[title="Copy value"]');
    fireEvent.click(button);
    await answersLanded();
    expect(clipboard.postMessage).toHaveBeenCalledWith('null');
    expect(button.querySelector('svg.lucide-check')).toBeNull();
  });
});

describe('the keyboard', () => {
  const focusedKey = () => keyOf(document.activeElement);
  const press = (key) => fireEvent.keyDown(document.activeElement, { key });

  it('draws a tree of items with their levels and open states, the first row its one Tab stop', () => {
    const { container } = render(<JsonTree data={sample} editable onEdit={() => {}} onDelete={() => {}} />);
    expect(screen.getByRole('tree').getAttribute('aria-label')).toBe('Properties');
    expect(
      items(container).map((item) => [
        item.getAttribute('aria-level'),
        item.getAttribute('aria-expanded'),
        item.getAttribute('tabindex'),
      ]),
    ).toEqual([
      ['1', 'true', '0'],
      ['2', 'true', '-1'],
      ['3', null, '-1'],
      ['3', 'false', '-1'],
      ['2', null, '-1'],
    ]);
    // Only the active row's actions are in the Tab order.
    const tabbable = [...container.querySelectorAll('button')].filter((button) => button.tabIndex === 0);
    expect(tabbable).toHaveLength(0);
  });

  it('moves the Tab stop with the focus, and with it the row actions reachable by Tab', () => {
    const { container } = render(<JsonTree data={sample} editable onEdit={() => {}} onDelete={() => {}} />);
    items(container)[0].focus();
    press('ArrowDown');
    press('ArrowDown');
    expect(focusedKey()).toBe('host');
    const host = rowOf(container, 'host');
    expect(items(container).filter((item) => item.tabIndex === 0)).toEqual([host]);
    expect([...container.querySelectorAll('button')].filter((b) => b.tabIndex === 0).map((b) => b.title)).toEqual([
      'Copy value',
      'Edit value',
      'Delete property',
    ]);
    // The focus on an action keeps its row the Tab stop.
    host.querySelector('[title="Copy value"]').focus();
    expect(host.tabIndex).toBe(0);
    press('ArrowUp');
    expect(host.tabIndex).toBe(0);
  });

  it('walks, opens and closes with the arrows, and goes to the ends with Home and End', () => {
    const { container } = render(<JsonTree data={sample} />);
    items(container)[0].focus();
    const walk = [];
    for (const key of ['ArrowDown', 'ArrowRight', 'ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowLeft']) {
      press(key);
      walk.push(focusedKey());
    }
    // db, its first child host, pool, pool opened, its child max, max stays, back to pool.
    expect(walk).toEqual(['db', 'host', 'pool', 'pool', 'max', 'max', 'pool']);
    expect(rows(container)).toEqual(['{2}', 'db{2}', 'host:"localhost"', 'pool{1}', 'max:5', 'debug:true']);
    press('ArrowLeft');
    expect(rows(container)).toEqual(['{2}', 'db{2}', 'host:"localhost"', 'pool{1}', 'debug:true']);
    press('ArrowLeft');
    expect(focusedKey()).toBe('db');
    press('ArrowLeft');
    expect(rows(container)).toEqual(['{2}', 'db{2}', 'debug:true']);
    expect(focusedKey()).toBe('db');
    press('End');
    expect(focusedKey()).toBe('debug');
    press('Home');
    expect(document.activeElement).toBe(items(container)[0]);
  });

  it('Enter edits a focused leaf where editing is offered, and a closed editor gives the focus back to its row', () => {
    const onEdit = vi.fn();
    const { container } = render(<JsonTree data={sample} editable onEdit={onEdit} />);
    const host = rowOf(container, 'host');
    host.focus();
    press('Enter');
    const field = screen.getByLabelText('New value');
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe('localhost');
    fireEvent.input(field, { target: { value: 'db.local' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onEdit).toHaveBeenCalledWith('db:host', 'db.local');
    expect(screen.queryByLabelText('New value')).toBeNull();
    expect(document.activeElement).toBe(rowOf(container, 'host'));

    for (const close of [
      () => fireEvent.keyDown(screen.getByLabelText('New value'), { key: 'Escape' }),
      () => fireEvent.click(screen.getByText('Esc')),
      () => fireEvent.click(screen.getByText('Save')),
    ]) {
      press('Enter');
      expect(document.activeElement).toBe(screen.getByLabelText('New value'));
      close();
      expect(screen.queryByLabelText('New value')).toBeNull();
      expect(document.activeElement).toBe(rowOf(container, 'host'));
    }
    expect(onEdit).toHaveBeenCalledTimes(2);
  });

  it('Enter opens no editor where editing is not offered, and toggles a container', () => {
    // Both members named "a" have the key path a: neither is offered an edit.
    const shared = render(<JsonTree data={{ '': { a: 1 }, a: 2 }} editable onEdit={() => {}} />);
    for (const row of [...shared.container.querySelectorAll('[role=treeitem]')].slice(2)) {
      row.focus();
      press('Enter');
    }
    expect(screen.queryByLabelText('New value')).toBeNull();
    cleanup();

    const viewOnly = render(<JsonTree data={sample} onEdit={() => {}} />);
    rowOf(viewOnly.container, 'host').focus();
    press('Enter');
    expect(screen.queryByLabelText('New value')).toBeNull();
    rowOf(viewOnly.container, 'db').focus();
    press('Enter');
    expect(rows(viewOnly.container)).toEqual(['{2}', 'db{2}', 'debug:true']);
    expect(focusedKey()).toBe('db');
  });
});

describe('a document larger than the box', () => {
  // 50 sections of 40 members: 2,051 rows open by the depth rule.
  const large = Object.fromEntries(
    Array.from({ length: 50 }, (_, i) => [
      `s${i}`,
      Object.fromEntries(Array.from({ length: 40 }, (_, j) => [`k${j}`, j])),
    ]),
  );
  const ROW = 24;
  const HEIGHT = 240;

  // The tree's box laid out as 240 pixels high, scrolled to `top`.
  function scrollTo(box, top) {
    Object.defineProperty(box, 'clientHeight', { value: HEIGHT, configurable: true });
    box.scrollTop = top;
    fireEvent.scroll(box);
  }
  const drawnRows = (container) => [...container.querySelectorAll('[data-row]')].map((row) => Number(row.dataset.row));
  const keyOfRow = (container, index) => keyOf(container.querySelector(`[data-row="${index}"] [role=treeitem]`));

  it('draws only the rows in view and a margin, and the list stands at its full height', () => {
    const { container } = render(<JsonTree class="tree-box" data={large} />);
    const box = container.querySelector('.tree-box');
    scrollTo(box, 1000 * ROW);
    const drawn = drawnRows(container);
    expect(drawn.length).toBeLessThanOrEqual(HEIGHT / ROW + 2 * 8 + 1);
    expect(drawn[0]).toBeLessThanOrEqual(1000);
    expect(drawn.at(-1)).toBeGreaterThanOrEqual(1000 + HEIGHT / ROW);
    // Section i stands at row 1 + 41 i: s24 at row 985, so row 1000 is its k14.
    expect(keyOfRow(container, 1000)).toBe('k14');
    expect(box.firstElementChild.style.height).toBe(`${2051 * ROW}px`);
    scrollTo(box, 2051 * ROW - HEIGHT);
    expect(drawnRows(container).at(-1)).toBe(2050);
    expect(keyOfRow(container, 2050)).toBe('k39');
  });

  it('closing a section lists the rows after it again, drawing only the window', () => {
    const { container } = render(<JsonTree class="tree-box" data={large} />);
    const box = container.querySelector('.tree-box');
    scrollTo(box, 0);
    fireEvent.click(screen.getByText('s0'));
    expect(box.firstElementChild.style.height).toBe(`${2011 * ROW}px`);
    expect(keyOfRow(container, 2)).toBe('s1');
    expect(drawnRows(container).length).toBeLessThanOrEqual(HEIGHT / ROW + 8 + 1);
  });

  it('a filter keystroke marks the drawn rows from the whole document, without drawing more', () => {
    const tree = (filter) => <JsonTree class="tree-box" data={large} searchHighlight={filter} />;
    const { container, rerender } = render(tree(''));
    scrollTo(container.querySelector('.tree-box'), 1000 * ROW);
    const before = drawnRows(container);
    rerender(tree('s24:k1'));
    expect(drawnRows(container)).toEqual(before);
    // The window holds s24's k6..k31: of its marked k1 and k10..k19, the ten drawn ones.
    expect([keyOfRow(container, before[0]), keyOfRow(container, before.at(-1))]).toEqual(['k6', 'k31']);
    expect(marked(container)).toEqual(['k10', 'k11', 'k12', 'k13', 'k14', 'k15', 'k16', 'k17', 'k18', 'k19']);
  });

  it('Down past the last drawn row scrolls the next row in, draws it and focuses it; Up goes back', () => {
    const { container } = render(<JsonTree class="tree-box" data={large} />);
    const box = container.querySelector('.tree-box');
    scrollTo(box, 0);
    const last = drawnRows(container).at(-1);
    const item = (index) => container.querySelector(`[data-row="${index}"] [role=treeitem]`);
    item(last).focus();
    expect(fireEvent.keyDown(item(last), { key: 'ArrowDown' })).toBe(false);
    expect(document.activeElement).toBe(item(last + 1));
    expect(box.scrollTop).toBe((last + 2) * ROW - HEIGHT);

    scrollTo(box, 1500 * ROW);
    const first = drawnRows(container)[0];
    item(first).focus();
    fireEvent.keyDown(item(first), { key: 'ArrowUp' });
    expect(document.activeElement).toBe(item(first - 1));
    expect(box.scrollTop).toBe((first - 1) * ROW);
  });

  it('End and Home reach the ends of the list, scrolled into view', () => {
    const { container } = render(<JsonTree class="tree-box" data={large} />);
    const box = container.querySelector('.tree-box');
    scrollTo(box, 0);
    container.querySelector('[data-row="3"] [role=treeitem]').focus();
    fireEvent.keyDown(document.activeElement, { key: 'End' });
    expect(document.activeElement.closest('[data-row]').dataset.row).toBe('2050');
    expect(keyOfRow(container, 2050)).toBe('k39');
    expect(box.scrollTop).toBe(2051 * ROW - HEIGHT);
    fireEvent.keyDown(document.activeElement, { key: 'Home' });
    expect(document.activeElement).toBe(container.querySelector('[data-row="0"] [role=treeitem]'));
    expect(box.scrollTop).toBe(0);
  });

  it('the tree stays one Tab stop while its active row is scrolled out of the window', () => {
    const { container } = render(<JsonTree class="tree-box" data={large} />);
    const box = container.querySelector('.tree-box');
    const tree = screen.getByRole('tree');
    scrollTo(box, 0);
    container.querySelector('[data-row="5"] [role=treeitem]').focus();
    expect(tree.hasAttribute('tabindex')).toBe(false);
    document.body.focus();
    scrollTo(box, 1000 * ROW);
    expect(container.querySelectorAll('[role=treeitem][tabindex="0"]')).toHaveLength(0);
    expect(tree.getAttribute('tabindex')).toBe('0');
    // Tab reaching the list brings the active row back and focuses it.
    act(() => tree.focus());
    expect(document.activeElement).toBe(container.querySelector('[data-row="5"] [role=treeitem]'));
    expect(box.scrollTop).toBe(5 * ROW);
  });

  it('an open editor keeps its text when scrolled out of the window and back, and does not take the focus then', () => {
    const { container } = render(<JsonTree class="tree-box" data={large} editable onEdit={() => {}} />);
    const box = container.querySelector('.tree-box');
    scrollTo(box, 0);
    fireEvent.click(rowOf(container, 'k0').querySelector('[title="Edit value"]'));
    const field = screen.getByLabelText('New value');
    expect(document.activeElement).toBe(field);
    fireEvent.input(field, { target: { value: 'typed' } });
    scrollTo(box, 1000 * ROW);
    expect(screen.queryByLabelText('New value')).toBeNull();
    document.body.focus();
    scrollTo(box, 0);
    expect(screen.getByLabelText('New value').value).toBe('typed');
    expect(document.activeElement).not.toBe(screen.getByLabelText('New value'));
  });
});
