import { loadBinding } from '../api/bindings.js';

/**
 * A yes/no question in a native dialog, awaited. Only a yes answers true: "No", a
 * dialog closed without a choice, and a binding or call that fails all answer false.
 */
export async function askYesNo(text) {
  try {
    const dialog = await loadBinding('dialog');
    return (await dialog.ask(text, { title: 'Confirm', kind: 'warning' })) === true;
  } catch {
    return false;
  }
}
