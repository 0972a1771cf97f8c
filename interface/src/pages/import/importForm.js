import { loadBinding } from '../../api/bindings.js';

// The Import page's checks, suggestion lists and file pick.

export function parsesAsJson(text) {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/** The first failing check of a store, or null when the store may go ahead. */
export function storeCheck(project, environment, jsonText) {
  if (!project.trim()) return 'Project name is required';
  if (!environment.trim()) return 'Environment name is required';
  if (!jsonText.trim()) return 'Paste or select a JSON config file';
  if (!parsesAsJson(jsonText)) return 'Invalid JSON';
  return null;
}

/**
 * The error line after the text area changed to `text`: empty when it parses, the
 * typing message when it does not, and `current` unchanged when the text is blank.
 */
export function typingError(text, current) {
  if (parsesAsJson(text)) return '';
  return text.trim() ? 'Invalid JSON — please fix before importing' : current;
}

const usualEnvironments = ['Development', 'UAT', 'Staging', 'Production'];

export const projectSuggestions = (projects) => [...new Set(projects.map((project) => project.name))];

export function environmentSuggestions(projects) {
  const names = new Set(projects.flatMap((project) => project.environments.map((environment) => environment.name)));
  for (const name of usualEnvironments) names.add(name);
  return [...names];
}

export const fileNameOf = (path) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

/**
 * Lets the user choose a JSON file and reads it: { text, fileName }, { error } for a
 * file that is not JSON, or null when nothing is to change (cancelled, or no dialog).
 */
export async function pickJsonFile() {
  let path;
  let text;
  try {
    const dialog = await loadBinding('dialog');
    path = await dialog.open({ multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }] });
    if (typeof path !== 'string') return null;
    const fs = await loadBinding('fs');
    text = await fs.readTextFile(path);
  } catch {
    console.warn('File dialog not available');
    return null;
  }
  if (!parsesAsJson(text)) return { error: 'File is not valid JSON' };
  return { text, fileName: fileNameOf(path) };
}
