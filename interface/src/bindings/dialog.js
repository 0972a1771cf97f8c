// Binding of the native-dialog plug-in.
import { call } from '../api/bridge.js';

function frozen(options) {
  return options !== null && typeof options === 'object' ? Object.freeze(options) : options;
}

/** Folder or file picker. Resolves with the chosen path, or null when cancelled. */
export function open(options = {}) {
  return call('plugin:dialog|open', { options: frozen(options) });
}

/** Save dialog. Resolves with the chosen path, or null when cancelled. */
export function save(options = {}) {
  return call('plugin:dialog|save', { options: frozen(options) });
}

/**
 * A native message. `options` is the title as a string, or { title, kind, buttons }
 * where `buttons` is a list of button labels, first one the default. Resolves with
 * the plug-in's answer naming the button chosen.
 */
export function message(text, options = {}) {
  const { title = null, kind = null, buttons = null } =
    typeof options === 'string' ? { title: options } : (options ?? {});
  return call('plugin:dialog|message', { message: String(text), title, kind, buttons });
}

// The plug-in answers with the chosen button's label or its position.
function firstChosen(answer, labels) {
  return answer === true || answer === 0 || answer === labels[0];
}

async function twoButtons(text, options, defaults) {
  const opts = typeof options === 'string' ? { title: options } : (options ?? {});
  const labels = [opts.okLabel ?? defaults[0], opts.cancelLabel ?? defaults[1]];
  const answer = await message(text, { title: opts.title ?? null, kind: opts.kind ?? null, buttons: labels });
  return firstChosen(answer, labels);
}

/** A Yes / No question: true when the first button is chosen. */
export function ask(text, options) {
  return twoButtons(text, options, ['Yes', 'No']);
}

/** An Ok / Cancel question: true when the first button is chosen. */
export function confirm(text, options) {
  return twoButtons(text, options, ['Ok', 'Cancel']);
}
