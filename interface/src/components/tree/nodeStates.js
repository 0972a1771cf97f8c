// The states one tree keeps for its nodes by node id: which containers the user opened or
// closed, and the text of each open editor. The flat list of visible rows is made from
// them and the document, and made again only when either changes.
import { visibleRows, withoutBelow } from './visibleRows.js';

export function createNodeStates() {
  let expanded = new Map();
  let editors = new Map();
  let listed = { document: undefined, version: -1, rows: [] };
  let version = 0;

  return {
    /** The visible rows of `document`; states of nodes no longer in it are dropped. */
    rows(document) {
      if (listed.document === document && listed.version === version) return listed.rows;
      const visible = visibleRows(document, expanded, editors);
      expanded = visible.expanded;
      editors = visible.editors;
      listed = { document, version, rows: visible.rows };
      return visible.rows;
    },
    /** Opens or closes a container row; closing drops the states of everything below it. */
    toggle(row) {
      if (row.expanded) {
        expanded = withoutBelow(expanded, row.id);
        editors = withoutBelow(editors, row.id);
      } else {
        expanded = new Map(expanded);
      }
      expanded.set(row.id, !row.expanded);
      version += 1;
    },
    editorText: (id) => editors.get(id),
    openEditor(id, text) {
      editors = new Map(editors).set(id, text);
    },
    // What is typed is kept without a redraw, for an editor drawn again after a scroll.
    keepEditorText(id, text) {
      if (editors.has(id)) editors.set(id, text);
    },
    closeEditor(id) {
      editors = new Map(editors);
      editors.delete(id);
    },
  };
}
