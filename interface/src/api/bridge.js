// The page-side core of the command bridge. The desktop shell injects its own
// bridge object into every page before any page script runs; this module is the
// only place that knows where to find it, and the binding scripts take `call`
// from here (the main script) rather than looking for the shell themselves.

const SHELL_BRIDGE = '__TAVRENOK__';

function shellCall() {
  const bridge = globalThis[SHELL_BRIDGE];
  return bridge && typeof bridge.invoke === 'function' ? bridge.invoke : null;
}

/**
 * Sends one command: `args` is an argument object or raw bytes (Uint8Array /
 * ArrayBuffer); `options.headers` are optional call headers. Resolves with the
 * reply value, rejects with the error value (a string for every command error).
 * Without a shell the call fails with an Error, which screens treat as a failure
 * that carries no text.
 */
export function call(command, args = {}, options = undefined) {
  const send = shellCall();
  if (!send) {
    return Promise.reject(new Error('Command bridge is not available'));
  }
  try {
    return Promise.resolve(send(command, args, options));
  } catch (error) {
    return Promise.reject(error);
  }
}

// The shell keeps each reply object's own text under this key: the page writes documents
// out from it, since the parsed value holds integers beyond 2^53 rounded.
const REPLY_TEXT = Symbol.for('tavrenok.replyText');

/** The text a reply object was parsed from, or null when the shell gave none. */
export const replyTextOf = (reply) => reply?.[REPLY_TEXT] ?? null;
