import { damagedTextOf } from '../../lib/damaged.js';
import { canWrite, isAdmin } from '../../lib/roles.js';

/**
 * What the Configs page draws for the configuration that "get_config" answered, `config`, with
 * another version in view over it or not, for `role`. A damaged configuration holds no document:
 * its text stands in place of the tree, and nothing that reads or changes the document is offered,
 * only its other versions (the one in view read only), the refresh and an admin's deletion.
 */
export function shownParts(config, viewing, role) {
  const damaged = damagedTextOf(config);
  const whole = damaged === null;
  const tree = whole || viewing;
  return {
    damaged,
    counts: whole,
    tree,
    filter: tree,
    editable: whole && !viewing && canWrite(role),
    advanced: whole && canWrite(role),
    files: whole,
    remove: isAdmin(role),
    resolve: canWrite(role),
  };
}
