import { useMemo, useReducer, useRef, useState } from 'preact/hooks';
import { JsonTreeNode, ROW_REM } from './JsonTreeNode.jsx';
import { createNodeStates } from './nodeStates.js';
import { MarkContext, TreeContext } from './treeContext.js';
import { treeKeyMove } from './treeKeys.js';
import { keyNamesOf } from './visibleRows.js';
import { valueTextAt } from '../../lib/exactJson.js';
import { countKeyPaths, lowerKeyPaths, markFilter, markedKeyPaths } from './treeModel.js';
import { useRowWindow } from './useRowWindow.js';

const ROW_ITEM = '[role=treeitem]';

// The row that takes the focus when the tree is entered: the one last focused while it
// is still listed, else the row now at its place.
function activeIndex(rows, active) {
  if (active.id !== null) {
    const at = active.index < rows.length && rows[active.index].id === active.id ? active.index : -1;
    if (at !== -1) return at;
    const found = rows.findIndex((row) => row.id === active.id);
    if (found !== -1) return found;
  }
  return Math.min(active.index, rows.length - 1);
}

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
  const { boxRef, follow, start, end, listStyle, focusRow } = useRowWindow(rows.length, ROW_REM);

  // One row at a time is the tree's Tab stop.
  const [active, setActive] = useState({ id: null, index: 0 });
  const focused = activeIndex(rows, active);
  const activeDrawn = focused >= start && focused < end;
  // A click on the list around the rows focuses it too, and must not scroll it.
  const pointerRef = useRef(false);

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

  const onFocus = (event) => {
    const row = event.target.closest?.('[data-row]');
    if (row) {
      const index = Number(row.dataset.row);
      if (rows[index]) setActive((last) => (last.id === rows[index].id ? last : { id: rows[index].id, index }));
    } else if (!pointerRef.current && rows.length > 0) {
      // Tab reached the list itself, its active row being out of the drawn window.
      focusRow(focused, ROW_ITEM);
    }
    pointerRef.current = false;
  };

  const onKeyDown = (event) => {
    if (event.target.getAttribute?.('role') !== 'treeitem' || event.altKey || event.ctrlKey || event.metaKey) return;
    const index = Number(event.target.closest('[data-row]').dataset.row);
    const move = treeKeyMove(rows, index, event.key);
    if (!move) return;
    event.preventDefault();
    if (move.toggle !== undefined) tree.toggle(rows[move.toggle]);
    else focusRow(move.focus, ROW_ITEM);
  };

  const drawn = [];
  for (let index = start; index < end; index += 1) {
    const row = rows[index];
    drawn.push(
      <JsonTreeNode
        key={row.id}
        row={row}
        index={index}
        active={index === focused}
        editing={states.editorText(row.id)}
      />,
    );
  }
  return (
    <div ref={boxRef} onScroll={follow} class={boxClass}>
      <div
        role="tree"
        aria-label="Properties"
        tabIndex={activeDrawn ? undefined : 0}
        class="font-mono text-sm outline-none"
        onKeyDown={onKeyDown}
        onFocusCapture={onFocus}
        onMouseDown={() => {
          pointerRef.current = true;
        }}
        style={listStyle}
      >
        <TreeContext.Provider value={tree}>
          <MarkContext.Provider value={marks}>{drawn}</MarkContext.Provider>
        </TreeContext.Provider>
      </div>
    </div>
  );
}
