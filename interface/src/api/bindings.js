// The plug-in bindings are separate scripts, loaded the first time a screen needs
// one. A binding that fails to load rejects like a failed call; the next use tries
// the import again.

function lazy(load) {
  let pending = null;
  return () => {
    pending ??= load().catch((error) => {
      pending = null;
      throw error;
    });
    return pending;
  };
}

export const loadDialog = lazy(() => import('../plugins/dialog.js'));
export const loadFs = lazy(() => import('../plugins/fs.js'));
export const loadOpener = lazy(() => import('../plugins/opener.js'));
