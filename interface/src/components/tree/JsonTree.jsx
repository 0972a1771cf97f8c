import { useCallback, useLayoutEffect, useMemo, useReducer, useRef, useState } from 'preact/hooks';
import { JsonTreeNode, ROW_REM } from './JsonTreeNode.jsx';
import { createNodeStates } from './nodeStates.js';
import { rowWindow, scrollTopShowing } from './rowWindow.js';
import { MarkContext, TreeContext } from './treeContext.js';
import { keyNamesOf } from './visibleRows.js';
import { valueTextAt } from '../../lib/exactJson.js';
import { countKeyPaths, lowerKeyPaths, markFilter, markedKeyPaths } from './treeModel.js';

function rowHeightPx() {
  const rootSize = parseFloat(globalThis.getComputedStyle?.(document.documentElement).fontSize ?? '');
  return (rootSize > 0 ? rootSize : 16) * ROW_REM;
}

// What a row can take the focus on: the row itself, then its buttons and editor field.
const focusablesOf = (row) => [row, ...row.querySelectorAll('button, input')];

const sameWindow = (a, b) => a.start === b.start && a.end === b.end;

/**
 * Draws one configuration document as a foldable tree inside its own scroll box (styled
 * by `class`), drawing only the rows in view. It calls no command: edits and removals
 * go to the host as key paths. `dataText`, when given, is the text `data` was parsed
 * from: a value's copy and editor take their numbers from it.
 */
export function JsonTree({
  data,
  dataText = null,
  editable = false,
  onEdit,
  onDelete,
  searchHighlight,
  class: boxClass,
}) {
  const counts = useMemo(() => countKeyPaths(data), [data]);
  // Lowered once per document, and only once a filter asks for marks.
  const lowerPaths = useMemo(() => {
    let lowered;
    return () => (lowered ??= lowerKeyPaths(data));
  }, [data]);
  const marking = markFilter(searchHighlight);
  const marks = useMemo(() => (marking === null ? null : markedKeyPaths(lowerPaths(), marking)), [lowerPaths, marking]);

  const [states] = useState(createNodeStates);
  const [, redraw] = useReducer((n) => n + 1, 0);
  const rows = states.rows(data);

  const boxRef = useRef(null);
  const pendingFocusRef = useRef(null);
  const rowHeight = useMemo(rowHeightPx, []);
  const [view, setView] = useState({ top: 0, height: 0 });
  const { start, end } = rowWindow(rows.length, rowHeight, view.top, view.height);

  // Redraws only when the scroll or a resize moves the window of drawn rows.
  const follow = useCallback(() => {
    const element = boxRef.current;
    if (!element) return;
    const next = { top: element.scrollTop, height: element.clientHeight };
    setView((last) => {
      const count = states.rows(data).length;
      return sameWindow(
        rowWindow(count, rowHeight, last.top, last.height),
        rowWindow(count, rowHeight, next.top, next.height),
      )
        ? last
        : next;
    });
  }, [states, data, rowHeight]);
  useLayoutEffect(() => {
    follow();
    if (typeof ResizeObserver === 'undefined' || !boxRef.current) return undefined;
    const observer = new ResizeObserver(follow);
    observer.observe(boxRef.current);
    return () => observer.disconnect();
  }, [follow]);

  useLayoutEffect(() => {
    if (pendingFocusRef.current === null) return;
    const row = boxRef.current?.querySelector(`[data-row="${pendingFocusRef.current}"] .group`);
    pendingFocusRef.current = null;
    row?.focus();
  });

  const tree = useMemo(
    () => ({
      editable,
      onEdit,
      onDelete,
      counts,
      isBare: data === null || typeof data !== 'object',
      exactTextOf: (id) => (dataText === null ? null : valueTextAt(dataText, keyNamesOf(id))),
      toggle: (row) => {
        states.toggle(row);
        redraw();
      },
      editorText: states.editorText,
      keepEditorText: states.keepEditorText,
      openEditor: (id, text) => {
        states.openEditor(id, text);
        redraw();
      },
      closeEditor: (id) => {
        states.closeEditor(id);
        redraw();
      },
    }),
    [editable, onEdit, onDelete, counts, data, dataText, states],
  );

  // The focus moving past the first or last drawn row brings the next row into view and
  // draws it, so that the keyboard walks the whole tree.
  const onKeyDown = (event) => {
    if (event.key !== 'Tab') return;
    const row = event.target.closest?.('[data-row]');
    const element = boxRef.current;
    if (!row || !element) return;
    const index = Number(row.dataset.row);
    const target = event.shiftKey ? index - 1 : index + 1;
    const own = focusablesOf(row.querySelector('.group'));
    const leaving = event.shiftKey
      ? index === start && event.target === own[0] && target >= 0
      : index === end - 1 && event.target === own.at(-1) && target < rows.length;
    if (!leaving) return;
    event.preventDefault();
    element.scrollTop = scrollTopShowing(target, rowHeight, element.scrollTop, element.clientHeight);
    pendingFocusRef.current = target;
    setView({ top: element.scrollTop, height: element.clientHeight });
  };

  const drawn = [];
  for (let index = start; index < end; index += 1) {
    const row = rows[index];
    drawn.push(<JsonTreeNode key={row.id} row={row} index={index} editing={states.editorText(row.id)} />);
  }
  return (
    <div ref={boxRef} onScroll={follow} class={boxClass}>
      <div
        class="font-mono text-sm"
        onKeyDown={onKeyDown}
        style={{
          boxSizing: 'border-box',
          height: `${rows.length * rowHeight}px`,
          paddingTop: `${start * rowHeight}px`,
        }}
      >
        <TreeContext.Provider value={tree}>
          <MarkContext.Provider value={marks}>{drawn}</MarkContext.Provider>
        </TreeContext.Provider>
      </div>
    </div>
  );
}
