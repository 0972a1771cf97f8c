// The desktop clipboard, reached through the web view's asynchronous clipboard.

/** Resolves once the clipboard holds `text`; rejects when the web view refuses it. */
export async function copyText(text) {
  const clipboard = globalThis.navigator?.clipboard;
  if (!clipboard || typeof clipboard.writeText !== 'function') throw new Error('Clipboard is not available');
  await clipboard.writeText(text);
}
