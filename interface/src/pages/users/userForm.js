import { newPassphraseCheck } from '../../lib/passphrase.js';

// The Users page's texts and the checks of its add form.

export const roleChoices = Object.freeze([
  ['admin', 'Admin — Full control'],
  ['editor', 'Editor — Can update any config'],
  ['viewer', 'Viewer — Read-only, all environments'],
  ['developer', 'Developer — Read-only, Dev + UAT only'],
]);

const roleNotes = {
  developer: ' · Dev + UAT only',
  viewer: ' · All environments (read-only)',
  editor: ' · Can update configs',
};

export const roleNote = (role) => roleNotes[role] ?? '';

/** The first two characters of the name, in capitals. */
export const initials = (username) => [...username].slice(0, 2).join('').toUpperCase();

/** The first failing check of an add, or null. */
export function addCheck(username, passphrase, confirmation) {
  if (!username.trim()) return 'Username is required';
  return newPassphraseCheck(passphrase, confirmation);
}

export const addedLine = (username, role) => `User "${username.trim()}" added as ${role.toLowerCase()}`;
