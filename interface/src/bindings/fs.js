// Binding of the file-system plug-in.
import { call } from '../api/bridge.js';
import { decodeUtf8 } from '../lib/utf8Text.js';

// Paths are plain strings; a URL object is accepted only for the file: scheme and
// is sent as the file-system path it names.
function toPath(path) {
  if (path instanceof URL) {
    if (path.protocol !== 'file:') {
      throw new TypeError('Must be a file URL.');
    }
    return decodeURIComponent(path.pathname);
  }
  return String(path);
}

function toBytes(reply) {
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  if (ArrayBuffer.isView(reply)) return new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength);
  if (Array.isArray(reply)) return Uint8Array.from(reply);
  throw new TypeError('Unexpected reply of the file-system plug-in');
}

async function plain(command, path, options) {
  return call(`plugin:fs|${command}`, { path: toPath(path), options: options ?? null });
}

// Invalid UTF-8 fails the read with NotUtf8Error (lib/utf8Text.js).
export async function readTextFile(path, options = {}) {
  return decodeUtf8(toBytes(await plain('read_text_file', path, options)));
}

export async function writeTextFile(path, text, options = {}) {
  const target = toPath(path);
  const body = new TextEncoder().encode(String(text));
  await call('plugin:fs|write_text_file', body, {
    headers: { path: encodeURIComponent(target), options: JSON.stringify(options ?? {}) },
  });
}

export async function readFile(path, options = {}) {
  return toBytes(await plain('read_file', path, options));
}

export const exists = (path, options = {}) => plain('exists', path, options);
export const mkdir = (path, options = {}) => plain('mkdir', path, options);
export const readDir = (path, options = {}) => plain('read_dir', path, options);
export const remove = (path, options = {}) => plain('remove', path, options);
