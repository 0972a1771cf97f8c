// The flat list of rows that the open containers of a document make visible, top to
// bottom. The tree draws a window of this list, so its cost follows what is on screen.
import { childrenOf, isContainer, keyPathOf } from './treeModel.js';

// Containers start open at the root and the top-level members.
const OPEN_BELOW_DEPTH = 2;

/**
 * A node's identity: the chain of key names from the root, each written with its
 * length so that no key (colons and all) can make two chains read alike. A node keeps
 * its states across redraws while this stays the same.
 */
export const nodeId = (parentId, keyName) => `${parentId}${keyName.length}:${keyName}`;

export const ROOT_ID = '';

/** The chain of key names a node id was made from, root first. */
export function keyNamesOf(id) {
  const names = [];
  for (let at = 0; at < id.length;) {
    const colon = id.indexOf(':', at);
    const length = Number(id.slice(at, colon));
    names.push(id.slice(colon + 1, colon + 1 + length));
    at = colon + 1 + length;
  }
  return names;
}

/** Whether `id` names a node strictly below the node `containerId`. */
export const isBelow = (id, containerId) => id.length > containerId.length && id.startsWith(containerId);

/**
 * The visible rows of `document`, and the states that still belong to a node of it.
 * `expanded` maps container ids to their open state (a container without one is open by
 * the depth rule); `editors` maps leaf ids to their editor's text. States of nodes that
 * are gone, out of sight, or changed between leaf and container, are dropped.
 */
export function visibleRows(document, expanded, editors = new Map()) {
  const rows = [];
  const keptExpanded = new Map();
  const keptEditors = new Map();
  const visit = (keyName, value, depth, parentPath, parentId) => {
    const id = depth === 0 ? ROOT_ID : nodeId(parentId, keyName);
    const keyPath = depth === 0 ? '' : keyPathOf(parentPath, keyName);
    if (!isContainer(value)) {
      if (editors.has(id)) keptEditors.set(id, editors.get(id));
      rows.push({ id, keyName, value, depth, keyPath, container: false });
      return;
    }
    const own = expanded.get(id);
    if (own !== undefined) keptExpanded.set(id, own);
    const open = own ?? depth < OPEN_BELOW_DEPTH;
    const children = childrenOf(value);
    rows.push({ id, keyName, value, depth, keyPath, container: true, expanded: open, size: children.length });
    if (!open) return;
    for (const [childKey, child] of children) visit(childKey, child, depth + 1, keyPath, id);
  };
  visit('', document, 0, '', ROOT_ID);
  return { rows, expanded: keptExpanded, editors: keptEditors };
}

/** `states` (either map) less the states of every node below `containerId`. */
export function withoutBelow(states, containerId) {
  const next = new Map();
  for (const [id, state] of states) if (!isBelow(id, containerId)) next.set(id, state);
  return next;
}
