import { useLayoutEffect, useMemo, useReducer, useRef, useState } from 'preact/hooks';
import { JsonTreeNode, ROW_REM } from './JsonTreeNode.jsx';
import { rowWindow, scrollTopShowing } from './rowWindow.js';
import { MarkContext, TreeContext } from './treeContext.js';
import { countKeyPaths, lowerKeyPaths, markFilter, markedKeyPaths } from './treeModel.js';
import { visibleRows, withoutBelow } from './visibleRows.js';

function rowHeightPx() {
  const rootSize = parseFloat(globalThis.getComputedStyle?.(document.documentElement).fontSize ?? '');
  return (rootSize > 0 ? rootSize : 16) * ROW_REM;
}

// What a row can take the focus on: the row itself, then its buttons and editor field.
const focusablesOf = (row) => [row, ...row.querySelectorAll('button, input')];

/**
 * Draws one configuration document as a foldable tree inside its own scroll box (styled
 * by `class`), drawing only the rows in view. It calls no command: edits and removals
 * go to the host as key paths.
 */
export function JsonTree({ data, editable = false, onEdit, onDelete, searchHighlight, class: boxClass }) {
  const counts = useMemo(() => countKeyPaths(data), [data]);
  const lowerPaths = useMemo(() => lowerKeyPaths(counts), [counts]);
  const marking = markFilter(searchHighlight);
  const marks = useMemo(() => markedKeyPaths(lowerPaths, marking), [lowerPaths, marking]);

  // Open states and editors' texts by node id. Opening or closing bumps `layout`, which
  // lists the rows again; an editor opening or closing only redraws the rows in view.
  const states = useRef({ expanded: new Map(), editors: new Map() });
  const [layout, relayout] = useReducer((n) => n + 1, 0);
  const [, redraw] = useReducer((n) => n + 1, 0);
  const rows = useMemo(() => {
    const visible = visibleRows(data, states.current.expanded, states.current.editors);
    states.current = { expanded: visible.expanded, editors: visible.editors };
    return visible.rows;
  }, [data, layout]);

  const box = useRef(null);
  const rowHeight = useMemo(rowHeightPx, []);
  const [view, setView] = useState({ top: 0, height: 0 });
  const { start, end } = rowWindow(rows.length, rowHeight, view.top, view.height);
  const shown = useRef({ start, end });
  shown.current = { start, end, count: rows.length };
  const pendingFocus = useRef(null);

  // Redraws only when the scroll or a resize moves the window of drawn rows.
  const follow = () => {
    const element = box.current;
    if (!element) return;
    const next = { top: element.scrollTop, height: element.clientHeight };
    const moved = rowWindow(shown.current.count, rowHeight, next.top, next.height);
    if (moved.start !== shown.current.start || moved.end !== shown.current.end) setView(next);
  };
  useLayoutEffect(() => {
    follow();
    if (typeof ResizeObserver === 'undefined' || !box.current) return undefined;
    const observer = new ResizeObserver(follow);
    observer.observe(box.current);
    return () => observer.disconnect();
  }, []);

  useLayoutEffect(() => {
    if (pendingFocus.current === null) return;
    const row = box.current?.querySelector(`[data-row="${pendingFocus.current}"] .group`);
    pendingFocus.current = null;
    row?.focus();
  });

  const tree = useMemo(() => {
    const change = (next, again) => {
      states.current = { ...states.current, ...next };
      again();
    };
    return {
      editable,
      onEdit,
      onDelete,
      counts,
      isBare: data === null || typeof data !== 'object',
      toggle: (row) => {
        const { expanded, editors } = states.current;
        const next = new Map(row.expanded ? withoutBelow(expanded, row.id) : expanded);
        next.set(row.id, !row.expanded);
        change({ expanded: next, editors: row.expanded ? withoutBelow(editors, row.id) : editors }, relayout);
      },
      editorText: (id) => states.current.editors.get(id),
      openEditor: (id, text) => change({ editors: new Map(states.current.editors).set(id, text) }, redraw),
      keepEditorText: (id, text) => states.current.editors.set(id, text),
      closeEditor: (id) => {
        const editors = new Map(states.current.editors);
        editors.delete(id);
        change({ editors }, redraw);
      },
    };
  }, [editable, onEdit, onDelete, counts, data]);

  // The focus moving past the first or last drawn row brings the next row into view and
  // draws it, so that the keyboard walks the whole tree.
  const onKeyDown = (event) => {
    if (event.key !== 'Tab') return;
    const row = event.target.closest?.('[data-row]');
    if (!row || !box.current) return;
    const index = Number(row.dataset.row);
    const target = event.shiftKey ? index - 1 : index + 1;
    const own = focusablesOf(row.querySelector('.group'));
    const leaving = event.shiftKey
      ? index === start && event.target === own[0] && target >= 0
      : index === end - 1 && event.target === own.at(-1) && target < rows.length;
    if (!leaving) return;
    event.preventDefault();
    const element = box.current;
    element.scrollTop = scrollTopShowing(target, rowHeight, element.scrollTop, element.clientHeight);
    pendingFocus.current = target;
    setView({ top: element.scrollTop, height: element.clientHeight });
  };

  const drawn = [];
  for (let index = start; index < end; index += 1) {
    const row = rows[index];
    drawn.push(<JsonTreeNode key={row.id} row={row} index={index} editing={tree.editorText(row.id)} />);
  }
  return (
    <div ref={box} onScroll={follow} class={boxClass}>
      <div
        class="font-mono text-sm"
        onKeyDown={onKeyDown}
        style={{ boxSizing: 'border-box', height: `${rows.length * rowHeight}px`, paddingTop: `${start * rowHeight}px` }}
      >
        <TreeContext.Provider value={tree}>
          <MarkContext.Provider value={marks}>{drawn}</MarkContext.Provider>
        </TreeContext.Provider>
      </div>
    </div>
  );
}
