// File-path helpers for exports; "/" and "\" are both separators.

export function splitPath(path) {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut === -1) return { folder: '', fileName: path };
  return { folder: path.slice(0, cut), fileName: path.slice(cut + 1) };
}

export function joinPath(folder, fileName) {
  if (!folder) return fileName;
  const separator = folder.includes('\\') ? '\\' : '/';
  const trimmed = folder.endsWith('/') || folder.endsWith('\\') ? folder.slice(0, -1) : folder;
  return `${trimmed}${separator}${fileName}`;
}
