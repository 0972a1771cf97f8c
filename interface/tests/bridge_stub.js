import { vi } from 'vitest';

// A stand-in for the shell's injected bridge: records every call and answers from
// a handler the test supplies.
const BRIDGE = '__TAVRENOK__';

export function installBridge(handler = () => null) {
  const calls = [];
  globalThis[BRIDGE] = {
    invoke(command, args, options) {
      calls.push({ command, args, options });
      return Promise.resolve().then(() => handler(command, args, options));
    },
  };
  return calls;
}

export function removeBridge() {
  delete globalThis[BRIDGE];
}

/** A handler answering by command name; a thrown value becomes the rejection. */
export function answers(table) {
  return (command, args) => {
    if (!(command in table)) throw `Command ${command} not found`;
    const answer = table[command];
    return typeof answer === 'function' ? answer(args) : answer;
  };
}

/** A stand-in for the window's clipboard handler; its postMessage records every message. */
export function installClipboard(answer = () => null) {
  const handler = { postMessage: vi.fn((message) => Promise.resolve().then(() => answer(message))) };
  globalThis.webkit = { messageHandlers: { tavrenokClipboard: handler } };
  return handler;
}

export function removeClipboard() {
  delete globalThis.webkit;
}
