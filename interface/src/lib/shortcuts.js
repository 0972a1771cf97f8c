import { useEffect, useRef } from 'preact/hooks';

// The window's keyboard shortcuts. A part of the page registers what a shortcut does while it
// is drawn; the one registered last acts, so a row editor opened on the Configs page takes
// Ctrl+S while it is open. A shortcut nobody has registered does nothing.

export const shortcuts = Object.freeze({
  find: Object.freeze({ key: 'f', label: 'Ctrl+F' }),
  save: Object.freeze({ key: 's', label: 'Ctrl+S' }),
  lock: Object.freeze({ key: 'l', label: 'Ctrl+L' }),
});

/** A tooltip that names the shortcut: "Save (Ctrl+S)". */
export function withShortcut(text, name) {
  return `${text} (${shortcuts[name].label})`;
}

/** What Ctrl+F does to a field: the focus in it, its text selected to be typed over. */
export function focusAndSelect(field) {
  if (!field) return;
  field.focus();
  field.select();
}

const registered = new Map(Object.keys(shortcuts).map((name) => [name, []]));

// The shortcut a key press stands for: Ctrl and the letter, nothing else held. A layout
// without Latin letters still has the key where the letter would be.
function shortcutOf(event) {
  if (!event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return null;
  const key = event.key.length === 1 ? event.key.toLowerCase() : '';
  const latin = /^[a-z]$/.test(key);
  for (const [name, { key: letter }] of Object.entries(shortcuts)) {
    if (latin ? key === letter : event.code === `Key${letter.toUpperCase()}`) return name;
  }
  return null;
}

function onKeyDown(event) {
  const name = shortcutOf(event);
  const handlers = name && registered.get(name);
  if (!handlers || handlers.length === 0) return;
  event.preventDefault();
  handlers.at(-1)();
}

let listening = false;

/**
 * Makes `handler` what the shortcut `name` ("find", "save" or "lock") does until the
 * returned function is called.
 */
export function registerShortcut(name, handler) {
  const handlers = registered.get(name);
  if (!handlers) throw new Error(`No shortcut ${name}`);
  if (!listening && globalThis.window) {
    // Caught before any part of the page sees the key, so none can keep it from acting.
    window.addEventListener('keydown', onKeyDown, true);
    listening = true;
  }
  const entry = () => handler();
  handlers.push(entry);
  return () => {
    const index = handlers.lastIndexOf(entry);
    if (index >= 0) handlers.splice(index, 1);
  };
}

/** `registerShortcut` for as long as the component is drawn; the latest `handler` acts. */
export function useShortcut(name, handler) {
  const latestRef = useRef(handler);
  useEffect(() => {
    latestRef.current = handler;
  });
  useEffect(() => registerShortcut(name, () => latestRef.current()), [name]);
}
