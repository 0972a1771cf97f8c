import { loadBinding } from '../../api/bindings.js';
import { jsonFaultPlace } from '../../lib/jsonPlace.js';
import { sameName } from '../../lib/projectList.js';
import { decodeUtf8 } from '../../lib/utf8Text.js';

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
 * What a chosen file's bytes give the page: { text, fileName } for a JSON document in
 * UTF-8 (a leading byte-order mark dropped), else { error } saying what is wrong.
 */
export function fileDecision(bytes, fileName) {
  let text;
  try {
    text = decodeUtf8(bytes);
  } catch {
    return { error: `File is not UTF-8 text: ${fileName}` };
  }
  if (parsesAsJson(text)) return { text, fileName };
  const place = jsonFaultPlace(text);
  return { error: place ? `File is not valid JSON ${place}` : 'File is not valid JSON' };
}

/**
 * Lets the user choose a JSON file and reads it: { text, fileName }, { error } for a
 * file that is not UTF-8 JSON, or null when nothing is to change (cancelled, or no dialog).
 */
export async function pickJsonFile() {
  let path;
  let bytes;
  try {
    const dialog = await loadBinding('dialog');
    path = await dialog.open({ multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }] });
    if (typeof path !== 'string') return null;
    const fs = await loadBinding('fs');
    // Read as bytes: the page itself tells a file that is not UTF-8 from one it cannot read.
    bytes = await fs.readFile(path);
  } catch {
    console.warn('File dialog not available');
    return null;
  }
  return fileDecision(bytes, fileNameOf(path));
}

/** The stored configuration that a store of `project` / `environment` would replace, or null. */
export function replacedBy(projects, project, environment) {
  const entry = projects.find((candidate) => sameName(candidate.name, project));
  const stored = entry?.environments.find((candidate) => sameName(candidate.name, environment));
  if (!stored) return null;
  return {
    project: entry.name,
    environment: stored.name,
    propertyCount: stored.property_count,
    damaged: stored.damaged === true,
  };
}

// A damaged configuration's count says nothing of what it held.
export const replaceQuestion = ({ project, environment, propertyCount, damaged = false }) =>
  damaged
    ? `Replace the damaged "${environment}" config of "${project}"? Its file cannot be opened; the imported file will replace it.`
    : `Replace the "${environment}" config of "${project}"? It holds ${propertyCount} ${
        propertyCount === 1 ? 'property' : 'properties'
      }, which the imported file will replace.`;
