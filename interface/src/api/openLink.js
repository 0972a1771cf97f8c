import { loadBinding } from './bindings.js';

/** Opens an outside address in the user's browser. Never fails. */
export async function openLink(address) {
  try {
    const opener = await loadBinding('opener');
    await opener.openUrl(address);
    return;
  } catch (failure) {
    console.warn('openUrl failed, falling back to window.open', failure);
  }
  try {
    window.open(address, '_blank', 'noopener,noreferrer');
  } catch {
    // Nothing more can be done.
  }
}
