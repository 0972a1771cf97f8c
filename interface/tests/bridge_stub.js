import { vi } from 'vitest';

// A stand-in for the shell's injected bridge: records every call and answers from
// a handler the test supplies. Like the shell's, an object answer carries its own text.
const BRIDGE = '__TAVRENOK__';
const REPLY_TEXT = Symbol.for('tavrenok.replyText');

/** A reply as the shell hands it over for the JSON text `text`: parsed, with its text kept. */
export function replyOf(text) {
  const value = JSON.parse(text);
  Object.defineProperty(value, REPLY_TEXT, { value: text });
  return value;
}

const withText = (answer) => {
  if (answer !== null && typeof answer === 'object' && !(REPLY_TEXT in answer) && !ArrayBuffer.isView(answer))
    Object.defineProperty(answer, REPLY_TEXT, { value: JSON.stringify(answer) });
  return answer;
};

export function installBridge(handler = () => null) {
  const calls = [];
  globalThis[BRIDGE] = {
    invoke(command, args, options) {
      calls.push({ command, args, options });
      return Promise.resolve()
        .then(() => handler(command, args, options))
        .then(withText);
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

// The stub answers every call in microtasks, so once one task has run, every answer to the calls
// made so far has landed: what a test awaits before it asserts that nothing more happened.
export const answersLanded = () => new Promise((resolve) => setTimeout(resolve, 0));
