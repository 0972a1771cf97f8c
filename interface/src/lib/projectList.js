import { damagedTextOf } from './damaged.js';

// The page's copy of the manifest's project list: how its names match, and what a save's
// reply changes in it.

/** Whether two project or environment names are one, as the manifest matches them: folding only A to Z. */
export function sameName(one, other) {
  const fold = (name) => name.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
  return fold(one) === fold(other);
}

/**
 * The list with the counts of `reply`, a configuration just saved for `project` /
 * `environment`: its property count and, when the reply lists them, its other versions.
 * A damaged reply, which holds no document, keeps the count and carries the mark; any other
 * drops it. The list itself when it holds no such environment.
 */
export function withSavedCounts(projects, project, environment, reply) {
  let found = false;
  const damaged = damagedTextOf(reply) !== null;
  const counts = damaged ? {} : { property_count: reply.property_count };
  if (Array.isArray(reply.other_versions)) counts.other_versions = reply.other_versions.length;
  const counted = (meta) => {
    const next = { ...meta, ...counts };
    if (damaged) next.damaged = true;
    else delete next.damaged;
    return next;
  };
  const next = projects.map((entry) =>
    sameName(entry.name, project)
      ? {
          ...entry,
          environments: entry.environments.map((meta) => {
            if (!sameName(meta.name, environment)) return meta;
            found = true;
            return counted(meta);
          }),
        }
      : entry,
  );
  return found ? next : projects;
}
