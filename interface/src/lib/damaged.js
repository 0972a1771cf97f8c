import { canWrite, isAdmin } from './roles.js';

// A configuration whose file does not open, or was read from a folder it does not belong to:
// listed to admins and editors with a mark, and answered by "get_config" with its text and
// its other versions in place of a document.

export const damagedMark = 'Damaged';

export const damagedTitle = 'The config file cannot be opened: it is damaged or belongs elsewhere';

/** The text of a damaged configuration's reply, or null for a reply that holds a document. */
export const damagedTextOf = (config) => (typeof config?.damaged === 'string' ? config.damaged : null);

/** What repairs it, as far as the role may: keeping another version, or an admin's import or deletion. */
export function repairHint(otherVersions, role) {
  if (otherVersions > 0 && canWrite(role)) return 'Keep one of its other versions to repair it.';
  if (isAdmin(role)) return 'Import a file to replace it, or delete it.';
  return 'An admin can import a file to replace it, or delete it.';
}
