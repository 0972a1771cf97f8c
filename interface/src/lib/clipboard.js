// The desktop clipboard, written through the window's own handler: the web view lets no
// page at it, and nothing here can read it.
const handler = () => globalThis.webkit?.messageHandlers?.tavrenokClipboard;

/** Resolves once the clipboard holds `text`; rejects when the window refuses it. */
export async function copyText(text) {
  const clipboard = handler();
  if (!clipboard) throw new Error('Clipboard is not available');
  await clipboard.postMessage(String(text));
}

/** Empties the clipboard if it still holds the last text copied here. */
export function clearCopiedText() {
  handler()
    ?.postMessage(null)
    .catch(() => {});
}
