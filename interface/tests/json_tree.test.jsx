import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { JsonTree } from '../src/components/tree/JsonTree.jsx';
import { installBridge, removeBridge, installClipboard } from './bridge_stub.js';

const sample = { db: { host: 'localhost', pool: { max: 5 } }, debug: true };

// Rows as drawn: the key label and size or value of each row, top to bottom.
const rows = (container) =>
  [...container.querySelectorAll('[role=button], .group')].map((row) => row.textContent.replace(/\s+/g, ' ').trim());

const rowOf = (container, key) =>
  [...container.querySelectorAll('.group')].find(
    (row) => row.querySelector('.text-\\[\\#93c5fd\\]')?.textContent === key,
  );

const marked = (container) => [...container.querySelectorAll('.bg-accent\\/20')].map((label) => label.textContent);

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
    const groups = [...container.querySelectorAll('.group button')].map((button) =>
      button.closest('.group > *, .group'),
    );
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
    fireEvent.click(screen.getByText('debug').closest('.group').querySelector('[title="Edit value"]'));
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
    container.querySelector('.group');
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
    const emptyKeyRows = [...container.querySelectorAll('.group')].filter((row) => row.textContent.startsWith(':'));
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
    await new Promise((resolve) => setTimeout(resolve, 0));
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
    await waitFor(() => expect(button.querySelector('.text-success')).not.toBeNull());
    expect(clipboard.postMessage).toHaveBeenCalledWith(text);
  });

  it('a copy the clipboard refuses shows no check mark', async () => {
    clipboard.postMessage.mockImplementation(() => Promise.reject(new Error('denied')));
    const { container } = render(<JsonTree data={{ x: null }} />);
    const button = rowOf(container, 'x').querySelector('[title="Copy value"]');
    fireEvent.click(button);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(clipboard.postMessage).toHaveBeenCalledWith('null');
    expect(button.querySelector('.text-success')).toBeNull();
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
  const keyOfRow = (container, index) =>
    container.querySelector(`[data-row="${index}"] .group`).querySelector('.text-\\[\\#93c5fd\\]')?.textContent;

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

  it('Tab past the last drawn row scrolls the next row in, draws it and focuses it; Shift+Tab goes back', () => {
    const { container } = render(<JsonTree class="tree-box" data={large} />);
    const box = container.querySelector('.tree-box');
    scrollTo(box, 0);
    const last = drawnRows(container).at(-1);
    const lastRow = container.querySelector(`[data-row="${last}"] .group`);
    const buttons = lastRow.querySelectorAll('button');
    fireEvent.keyDown(buttons[buttons.length - 1], { key: 'Tab' });
    expect(document.activeElement).toBe(container.querySelector(`[data-row="${last + 1}"] .group`));
    expect(box.scrollTop).toBe((last + 2) * ROW - HEIGHT);
    // Tab from the row itself, before its actions, is the browser's own move.
    const inner = container.querySelector(`[data-row="${last}"] .group`);
    expect(fireEvent.keyDown(inner, { key: 'Tab' })).toBe(true);

    scrollTo(box, 1500 * ROW);
    const first = drawnRows(container)[0];
    const firstRow = container.querySelector(`[data-row="${first}"] .group`);
    expect(fireEvent.keyDown(firstRow, { key: 'Tab', shiftKey: true })).toBe(false);
    expect(document.activeElement).toBe(container.querySelector(`[data-row="${first - 1}"] .group`));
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
