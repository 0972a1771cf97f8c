// Binding of the opener plug-in.
import { call } from '../api/bridge.js';

/** Opens an address with the desktop's default handler; a named program is refused. */
export function openUrl(url, openWith) {
  return call('plugin:opener|open_url', { url: String(url), with: openWith ?? null });
}

export function openPath(path, openWith) {
  return call('plugin:opener|open_path', { path: String(path), with: openWith ?? null });
}

export function revealItemInDir(path) {
  return call('plugin:opener|reveal_item_in_dir', { path: String(path) });
}
