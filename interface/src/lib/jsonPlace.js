import { jsonFaultAt } from './exactJson.js';

// Where a JSON text goes wrong, as the page's error texts name it.

/** Line and column (from 1, the column in characters) of the position `at` of `text`. */
export function lineAndColumn(text, at) {
  const lineStart = text.lastIndexOf('\n', at - 1) + 1;
  let line = 1;
  for (let next = text.indexOf('\n'); next !== -1 && next < lineStart; next = text.indexOf('\n', next + 1)) line += 1;
  return { line, column: [...text.slice(lineStart, at)].length + 1 };
}

/** "at line L, column C" for the first fault of a text that is not JSON; null when there is none. */
export function jsonFaultPlace(text) {
  const at = jsonFaultAt(text);
  if (at < 0) return null;
  const { line, column } = lineAndColumn(text, at);
  return `at line ${line}, column ${column}`;
}
