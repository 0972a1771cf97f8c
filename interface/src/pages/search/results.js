// How the Search page lays out the hits of "search_configs".

/** Groups of { project, environment, hits } in the order their pairs first occur. */
export function groupResults(results) {
  const groups = new Map();
  for (const hit of results) {
    const id = `${hit.project}/${hit.environment}`;
    if (!groups.has(id)) groups.set(id, { id, project: hit.project, environment: hit.environment, hits: [] });
    groups.get(id).hits.push(hit);
  }
  return [...groups.values()];
}

/**
 * The rows the results are drawn in, top to bottom: each group's heading, then its hits,
 * a gap between one group and the next. A hit knows whether it is its group's first or
 * last, for the box drawn around the group's hits.
 */
export function resultRows(groups) {
  const rows = [];
  for (const group of groups) {
    if (rows.length > 0) rows.push({ kind: 'gap' });
    rows.push({ kind: 'group', group });
    group.hits.forEach((hit, index) => {
      rows.push({ kind: 'hit', hit, first: index === 0, last: index === group.hits.length - 1 });
    });
  }
  return rows;
}

/**
 * The key path split around the first occurrence of the field's content, both
 * lower-cased; null when the content is empty or does not occur.
 */
export function highlight(keyPath, content) {
  if (!content) return null;
  const at = keyPath.toLowerCase().indexOf(content.toLowerCase());
  if (at === -1) return null;
  const end = at + content.length;
  return [keyPath.slice(0, at), keyPath.slice(at, end), keyPath.slice(end)];
}

/** A string between double quotes as it is; any other value as compact JSON. */
export const valueText = (value) => (typeof value === 'string' ? `"${value}"` : JSON.stringify(value));
