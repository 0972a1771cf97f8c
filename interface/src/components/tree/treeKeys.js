// Where the arrow keys, Home and End take the focus in the flat list of visible rows, in
// the way a keyboard walks any tree: Up and Down through the visible rows, Right opens a
// closed container or goes to the first child of an open one, Left closes an open one or
// goes to the parent.

/** The index of the row whose child row `index` is, or -1 for a row at the top. */
export function parentIndex(rows, index) {
  const depth = rows[index].depth;
  for (let at = index - 1; at >= 0; at -= 1) if (rows[at].depth < depth) return at;
  return -1;
}

/**
 * What `key` does on row `index` of `rows`: { focus: i } moves the focus to row i (the
 * row itself where there is nowhere to go, so that the key scrolls nothing), { toggle: i }
 * opens or closes row i, null leaves the key to the page.
 */
export function treeKeyMove(rows, index, key) {
  const row = rows[index];
  if (!row) return null;
  const focus = (at) => ({ focus: Math.min(Math.max(at, 0), rows.length - 1) });
  switch (key) {
    case 'ArrowDown':
      return focus(index + 1);
    case 'ArrowUp':
      return focus(index - 1);
    case 'Home':
      return focus(0);
    case 'End':
      return focus(rows.length - 1);
    case 'ArrowRight':
      if (row.container && !row.expanded) return { toggle: index };
      return focus(row.container && row.size > 0 ? index + 1 : index);
    case 'ArrowLeft':
      if (row.container && row.expanded) return { toggle: index };
      return focus(row.depth > 0 ? parentIndex(rows, index) : index);
    default:
      return null;
  }
}
