// The plug-in bindings are separate scripts, loaded the first time a screen needs
// one. A binding that fails to load rejects like a failed call; the next use tries
// the import again.

const imports = {
  dialog: () => import('../bindings/dialog.js'),
  fs: () => import('../bindings/fs.js'),
  opener: () => import('../bindings/opener.js'),
};

const loaded = new Map();

/** The binding "dialog", "fs" or "opener". */
export function loadBinding(name) {
  if (!loaded.has(name)) {
    const pending = imports[name]().catch((error) => {
      loaded.delete(name);
      throw error;
    });
    loaded.set(name, pending);
  }
  return loaded.get(name);
}
