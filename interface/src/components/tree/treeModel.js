import { compactJson, indentJson } from '../../lib/exactJson.js';

// Key paths and value texts of the configuration tree. A key path is formed as the
// vault's flattened map forms it, so the back end's edit and removal of a key path
// reach the node the tree drew for it.

export const isContainer = (value) => value !== null && typeof value === 'object';

/** The key path of a member or element `keyName` under a node whose own key path is `parentPath`. */
export function keyPathOf(parentPath, keyName) {
  // An empty key below a named node still adds its colon, so it is never addressed
  // by its parent's key path.
  return parentPath === '' ? keyName : `${parentPath}:${keyName}`;
}

/** Children as [keyName, value]: an object's members in document order, an array's elements by index. */
export function childrenOf(value) {
  return Array.isArray(value) ? value.map((element, index) => [String(index), element]) : Object.entries(value);
}

/** Every key path of the document's nodes below the root, in drawing order. */
export function keyPathsOf(document) {
  const paths = [];
  const visit = (value, path) => {
    if (!isContainer(value)) return;
    for (const [key, child] of childrenOf(value)) {
      const own = keyPathOf(path, key);
      paths.push(own);
      visit(child, own);
    }
  };
  visit(document, '');
  return paths;
}

// Without a key holding a colon and without an empty key at the top (whose members get
// the top level's paths), joining key names cannot make two key paths alike.
function keyPathsMayRepeat(document) {
  if (!isContainer(document)) return false;
  const anyColon = (value) => {
    if (!isContainer(value)) return false;
    if (Array.isArray(value)) return value.some(anyColon);
    for (const key in value) if (key.includes(':') || anyColon(value[key])) return true;
    return false;
  };
  return (!Array.isArray(document) && Object.hasOwn(document, '')) || anyColon(document);
}

/**
 * How many leaves and how many nodes of the document carry a key path. Keys are joined
 * without escaping, so two members can share one key path; an edit or removal of a shared
 * key path would reach a member other than the one clicked. The counting itself is left
 * out for the usual document, where no two paths can be alike.
 */
export function countKeyPaths(document) {
  if (!keyPathsMayRepeat(document)) return { leafCount: () => 1, nodeCount: () => 1 };
  const leaves = new Map();
  const nodes = new Map();
  const bump = (map, path) => map.set(path, (map.get(path) ?? 0) + 1);
  const visit = (value, path) => {
    bump(nodes, path);
    if (!isContainer(value)) {
      bump(leaves, path);
      return;
    }
    for (const [key, child] of childrenOf(value)) visit(child, keyPathOf(path, key));
  };
  if (isContainer(document)) {
    for (const [key, child] of childrenOf(document)) visit(child, keyPathOf('', key));
  }
  return { leafCount: (path) => leaves.get(path) ?? 0, nodeCount: (path) => nodes.get(path) ?? 0 };
}

const valueColours = {
  string: 'text-tree-string',
  number: 'text-tree-number',
  boolean: 'text-tree-boolean',
  null: 'text-tree-null italic',
  other: 'text-vault-300',
};

/** The text and colour class a leaf value is drawn with. */
export function formatValue(value) {
  if (value === null) return { text: 'null', colour: valueColours.null };
  switch (typeof value) {
    case 'string':
      return { text: `"${value}"`, colour: valueColours.string };
    case 'number':
      return { text: String(value), colour: valueColours.number };
    case 'boolean':
      return { text: String(value), colour: valueColours.boolean };
    default:
      return { text: JSON.stringify(value), colour: valueColours.other };
  }
}

// `exact` is the value's own JSON text as the back end sent it, or null when it is not
// known: the parsed value holds integers beyond 2^53 rounded, its text does not.

/** What "Copy value" puts on the clipboard. */
export function copyTextOf(value, exact = null) {
  if (typeof value === 'string') return value;
  return exact === null ? JSON.stringify(value, null, 2) : indentJson(exact);
}

/** What the editor starts with. */
export function editTextOf(value, exact = null) {
  if (typeof value === 'string') return value;
  return exact === null ? JSON.stringify(value) : compactJson(exact);
}

/** The marking text as marks compare it: lower-cased by the full Unicode rules, or null for no marks. */
export const markFilter = (text) => (text ? text.toLowerCase() : null);

export const isMarked = (lowerKeyPath, marking) => marking !== null && lowerKeyPath.includes(marking);

/** Every key path of the document, and beside it (same index) its lower-cased form. */
export function lowerKeyPaths(document) {
  const paths = keyPathsOf(document);
  return { paths, lowered: paths.map((path) => path.toLowerCase()) };
}

/** The set of key paths that `marking` marks, or null for no marks. */
export function markedKeyPaths({ paths, lowered }, marking) {
  if (marking === null) return null;
  const marked = new Set();
  for (let index = 0; index < paths.length; index += 1) {
    if (isMarked(lowered[index], marking)) marked.add(paths[index]);
  }
  return marked;
}

/**
 * Whether a node offers its removal: with the edit right and the host's removal, never for the
 * root, and not for a key path that another node shares (the removal would reach both).
 */
export const canRemove = ({ editable, onDelete, counts }, keyPath) =>
  Boolean(editable && onDelete) && keyPath !== '' && counts.nodeCount(keyPath) === 1;

export const keyRemovalQuestion = (keyPath) => `Remove "${keyPath}" from this config? This cannot be undone.`;
