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

/**
 * How many leaves and how many nodes of the document carry each key path. Keys are
 * joined without escaping, so two members can share one key path; an edit or removal
 * of a shared key path would reach a member other than the one clicked.
 */
export function countKeyPaths(document) {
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
  return { leaves, nodes };
}

const valueColours = {
  string: 'text-[#86efac]',
  number: 'text-[#fdba74]',
  boolean: 'text-[#d8b4fe]',
  null: 'text-[#fca5a5] italic',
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

/** What "Copy value" puts on the clipboard. */
export const copyTextOf = (value) => (typeof value === 'string' ? value : JSON.stringify(value, null, 2));

/** What the editor starts with. */
export const editTextOf = (value) => (typeof value === 'string' ? value : JSON.stringify(value));

/** The marking text as marks compare it: lower-cased by the full Unicode rules, or null for no marks. */
export const markFilter = (text) => (text ? text.toLowerCase() : null);

export const isMarked = (lowerKeyPath, marking) => marking !== null && lowerKeyPath.includes(marking);

/** Each key path of the document beside its lower-cased form, worked out once per document. */
export const lowerKeyPaths = (counts) => [...counts.nodes.keys()].map((path) => [path, path.toLowerCase()]);

/** The set of key paths that `marking` marks, or null for no marks. */
export function markedKeyPaths(lowerPaths, marking) {
  if (marking === null) return null;
  const marked = new Set();
  for (const [path, lower] of lowerPaths) if (isMarked(lower, marking)) marked.add(path);
  return marked;
}

export const removalQuestion = (keyPath) => `Remove "${keyPath}" from this config? This cannot be undone.`;
