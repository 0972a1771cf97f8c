// Texts about a configuration's other versions: copies that a sync tool kept beside it when two
// machines changed it at once.

export const savedAt = (version) => new Date(version.updated_at).toLocaleString();

const countText = (count, one, many) => (count === 1 ? one : `${count} ${many}`);

export const versionsMark = (count) => countText(count, '1 other version', 'other versions');

// `damaged`: the configuration's own file does not open, so that it is the damaged one that a
// keep replaces and a discard leaves.
export const keepQuestion = (project, environment, version, damaged = false) =>
  `Keep the version saved ${savedAt(version)} as the "${environment}" config for "${project}"?\n\n` +
  `It replaces the ${damaged ? 'damaged' : 'current'} config, and its own copy is removed.`;

export const discardQuestion = (project, environment, version, damaged = false) =>
  `Discard the version saved ${savedAt(version)} of the "${environment}" config for "${project}"?\n\n` +
  `The ${damaged ? 'damaged' : 'current'} config stays. This cannot be undone.`;

export function removalQuestion(project, environment, otherVersions) {
  const question = `Delete the entire "${environment}" config for "${project}"?`;
  const versions =
    otherVersions > 0
      ? `\n\n${countText(otherVersions, 'Its other version is', 'other versions of it are')} deleted with it.`
      : '';
  return `${question}${versions}\n\nThis cannot be undone.`;
}
