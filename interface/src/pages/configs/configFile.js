import { loadBinding } from '../../api/bindings.js';
import { replyTextOf } from '../../api/bridge.js';
import { indentJson, memberText } from '../../lib/exactJson.js';
import { copyText } from '../../lib/clipboard.js';
import { failureText } from '../../lib/failures.js';
import { joinPath, splitPath } from '../../lib/paths.js';
import { exportFolderOf, rememberExportFolder } from '../../storage.js';

// Download, Export and their fall-backs. Each resolves with what the page shows:
// { notice, copied } on success, { error } when nothing worked, {} when cancelled.

const exportTexts = new WeakMap();
const dataTexts = new WeakMap();

/** The text of the configuration's "data" as the reply holds it, or null without the reply's text. */
export function dataTextOf(config) {
  let text = dataTexts.get(config);
  if (text === undefined) {
    const reply = replyTextOf(config);
    text = reply === null ? null : memberText(reply, 'data');
    dataTexts.set(config, text);
  }
  return text;
}

// The document's text for the tree's copies and editors; without it they fall back to
// the parsed value.
export function treeTextOf(config) {
  try {
    return config ? dataTextOf(config) : null;
  } catch {
    return null;
  }
}

/**
 * The shown configuration's document as two-space JSON, written from the reply's own text so
 * that every number stays as the back end sent it; a reply without its text is written from
 * its parsed value.
 */
export function exportTextOf(config) {
  let text = exportTexts.get(config);
  if (text === undefined) {
    const data = dataTextOf(config);
    text = data === null ? JSON.stringify(config.data, null, 2) : indentJson(data);
    exportTexts.set(config, text);
  }
  return text;
}

/** The error line when the document's text cannot be written out. */
export const exactTextFailure = "Unable to write out the config's JSON text";

export const clipboardRefusal = 'Unable to copy to the clipboard';

export const fileNameOf = (environment) => `appsettings.${environment}.json`;

export const clipboardFallbackNotice = 'Copied to clipboard (file system unavailable)';

const jsonFilter = [{ name: 'JSON', extensions: ['json'] }];

async function writeFile(path, text) {
  const fs = await loadBinding('fs');
  await fs.writeTextFile(path, text);
}

export async function exportConfig(project, environment, text) {
  const folder = exportFolderOf(project);
  const fileName = fileNameOf(environment);
  let chosen;
  try {
    const dialog = await loadBinding('dialog');
    chosen = await dialog.save({ defaultPath: folder ? joinPath(folder, fileName) : fileName, filters: jsonFilter });
    if (typeof chosen !== 'string' || chosen === '') return {};
    await writeFile(chosen, text);
  } catch (failure) {
    try {
      await copyText(text);
      return { notice: clipboardFallbackNotice, copied: true };
    } catch {
      return { error: failureText(failure, 'Unable to export — file system error') };
    }
  }
  const chosenFolder = splitPath(chosen).folder;
  if (chosenFolder) rememberExportFolder(project, chosenFolder);
  return { notice: `Exported to ${chosen}` };
}

export async function downloadConfig(project, environment, text) {
  const folder = exportFolderOf(project);
  if (!folder) return exportConfig(project, environment, text);
  const path = joinPath(folder, fileNameOf(environment));
  try {
    await writeFile(path, text);
    return { notice: `Downloaded to ${path}` };
  } catch (failure) {
    console.warn('Quick download failed, falling back to Export', failure);
    return exportConfig(project, environment, text);
  }
}
