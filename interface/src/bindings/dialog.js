// Binding of the native-dialog plug-in. Every dialog is drawn in the page's own theme.
import { call } from '../api/bridge.js';
import { shownTheme } from '../storage.js';

function withTheme(options) {
  const given = options !== null && typeof options === 'object' ? options : {};
  return Object.freeze({ ...given, theme: shownTheme() });
}

/** Folder or file picker. Resolves with the chosen path, or null when cancelled. */
export function open(options = {}) {
  return call('plugin:dialog|open', { options: withTheme(options) });
}

/** Save dialog. Resolves with the chosen path, or null when cancelled. */
export function save(options = {}) {
  return call('plugin:dialog|save', { options: withTheme(options) });
}

/**
 * A native message. `options` is the title as a string, or { title, kind, buttons }
 * where `buttons` is a list of button labels, first one the default. Resolves with
 * the plug-in's answer naming the button chosen.
 */
export function message(text, options = {}) {
  const {
    title = null,
    kind = null,
    buttons = null,
  } = typeof options === 'string' ? { title: options } : (options ?? {});
  return call('plugin:dialog|message', { message: String(text), title, kind, buttons, theme: shownTheme() });
}

// The plug-in answers with the chosen button's label, and a dialog closed without a
// choice with the last button's: so the declining button goes last, the two labels
// must differ, and only the accepting label itself counts as acceptance.
async function twoButtons(text, options, defaults) {
  const opts = typeof options === 'string' ? { title: options } : (options ?? {});
  const accept = opts.okLabel ?? defaults[0];
  const decline = opts.cancelLabel ?? defaults[1];
  if (accept === decline) throw new Error('A question needs two different button labels');
  const answer = await message(text, {
    title: opts.title ?? null,
    kind: opts.kind ?? null,
    buttons: [accept, decline],
  });
  return answer === accept;
}

/** A Yes / No question: true only when "Yes" (or `okLabel`) is chosen. */
export function ask(text, options) {
  return twoButtons(text, options, ['Yes', 'No']);
}

/** An Ok / Cancel question: true only when "Ok" (or `okLabel`) is chosen. */
export function confirm(text, options) {
  return twoButtons(text, options, ['Ok', 'Cancel']);
}
