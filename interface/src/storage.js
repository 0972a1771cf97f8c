// What the page keeps in local storage. Storage that is missing or unreadable reads
// as its default; a write or removal that fails is ignored.

export const storageKeys = Object.freeze({
  recentVault: 'tavrenok:recent-vault',
  exportPaths: 'tavrenok:export-paths',
  theme: 'tavrenok:theme',
  autoLock: 'tavrenok:auto-lock',
});

function read(key) {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(key, value) {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // Ignored: the page goes on as if it had been stored.
  }
}

function remove(key) {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    // Ignored, like a failed write.
  }
}

function readJson(key) {
  const text = read(key);
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isFilledText = (value) => typeof value === 'string' && value !== '';

export function readRecentVault() {
  const value = readJson(storageKeys.recentVault);
  if (!isObject(value) || !isFilledText(value.path) || !isFilledText(value.username)) return null;
  return value;
}

/** `username` must already be trimmed and lower-cased. */
export function rememberVault(path, username) {
  const record = { path, username, lastUsed: new Date().toISOString() };
  write(storageKeys.recentVault, JSON.stringify(record));
}

export function forgetVault() {
  remove(storageKeys.recentVault);
}

export function readExportPaths() {
  const value = readJson(storageKeys.exportPaths);
  return isObject(value) ? value : {};
}

export function exportFolderOf(project) {
  const paths = readExportPaths();
  const folder = Object.hasOwn(paths, project) ? paths[project] : undefined;
  return isFilledText(folder) ? folder : null;
}

export function rememberExportFolder(project, folder) {
  const paths = readExportPaths();
  // defineProperty, so that a project named like an Object.prototype member is
  // stored as an ordinary entry.
  Object.defineProperty(paths, project, { value: folder, enumerable: true, writable: true, configurable: true });
  write(storageKeys.exportPaths, JSON.stringify(paths));
}

export function readTheme() {
  return read(storageKeys.theme) === 'light' ? 'light' : 'dark';
}

export function applyTheme(theme) {
  const root = globalThis.document?.documentElement;
  if (!root) return;
  root.classList.toggle('light', theme === 'light');
}

/** The theme the page is drawn in now: "light" or "dark". */
export function shownTheme() {
  return globalThis.document?.documentElement.classList.contains('light') ? 'light' : 'dark';
}

// Transitions are held off until the page has drawn the switch and whatever it redraws for
// it, so that every colour changes at once instead of fading.
function switchTheme(theme) {
  const root = globalThis.document?.documentElement;
  if (!root) return;
  root.classList.add('theme-switching');
  applyTheme(theme);
  const settle = () => {
    void root.offsetHeight;
    root.classList.remove('theme-switching');
  };
  if (globalThis.requestAnimationFrame) requestAnimationFrame(settle);
  else settle();
}

export function storeTheme(theme) {
  write(storageKeys.theme, theme);
  switchTheme(theme);
}

export const autoLockChoices = Object.freeze([5, 15, 30, 60, 0]);
const DEFAULT_AUTO_LOCK_MINUTES = 15;

/** Minutes without activity before the vault locks; 0 is "Never". */
export function readAutoLockMinutes() {
  const text = read(storageKeys.autoLock);
  const minutes = autoLockChoices.find((choice) => String(choice) === text);
  return minutes ?? DEFAULT_AUTO_LOCK_MINUTES;
}

export function storeAutoLockMinutes(minutes) {
  write(storageKeys.autoLock, String(minutes));
}
