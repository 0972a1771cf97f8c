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
 * The first `limit` hits of `groups`, in order, as groups: a group cut short keeps its
 * heading and the hits that fit. Returns the groups and whether any hit was left out.
 */
export function firstHits(groups, limit) {
  const drawn = [];
  let room = limit;
  for (const group of groups) {
    if (room <= 0) return { groups: drawn, more: true };
    drawn.push(group.hits.length <= room ? group : { ...group, hits: group.hits.slice(0, room) });
    room -= group.hits.length;
  }
  return { groups: drawn, more: room < 0 };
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
