// JSON texts rewritten without going through numbers: JSON.parse rounds integers beyond
// 2^53, so a document written back out from the parsed value changes them. These work on
// the text itself and keep every number exactly as written.

const space = /[ \t\n\r]*/y;
// A JSON string token: control characters only escaped.
// eslint-disable-next-line no-control-regex
const stringToken = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
const plainToken = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?|true|false|null/y;

// The text being read and the position in it; one text is read at a time, start to end.
let text = '';
let at = 0;

function fail() {
  throw new SyntaxError(`Unexpected JSON text at position ${at}`);
}

function peek() {
  space.lastIndex = at;
  space.test(text);
  at = space.lastIndex;
  return text[at];
}

function take(char) {
  if (peek() !== char) return false;
  at += 1;
  return true;
}

function token(pattern) {
  pattern.lastIndex = at;
  if (!pattern.test(text)) fail();
  const found = text.slice(at, pattern.lastIndex);
  at = pattern.lastIndex;
  return found;
}

// A string as JSON.stringify writes it, so that texts look as they always have.
const restring = (found) => (found.includes('\\') ? JSON.stringify(JSON.parse(found)) : found);

// Reads one value; writes it to `out` with two-space indentation, or only skips it without `out`.
function value(indent, out) {
  const first = peek();
  if (first !== '{' && first !== '[') {
    const found = first === '"' ? restring(token(stringToken)) : token(plainToken);
    out?.push(found);
    return;
  }
  const closing = first === '{' ? '}' : ']';
  at += 1;
  if (take(closing)) {
    out?.push(first, closing);
    return;
  }
  const inner = `${indent}  `;
  out?.push(first);
  let separator = '\n';
  do {
    out?.push(separator, inner);
    separator = ',\n';
    if (first === '{') {
      peek();
      const key = restring(token(stringToken));
      out?.push(key, ': ');
      if (!take(':')) fail();
    }
    value(inner, out);
  } while (take(','));
  if (!take(closing)) fail();
  out?.push('\n', indent, closing);
}

function start(json) {
  text = json;
  at = 0;
}

/**
 * The JSON text with an indentation of two spaces, laid out as JSON.stringify(value, null, 2)
 * lays it out, but with each number's own text and members in the text's order.
 */
export function indentJson(json) {
  start(json);
  const out = [];
  value('', out);
  if (peek() !== undefined) fail();
  return out.join('');
}

/** The text of the value of the top-level object's member `name`, or null without one. */
export function memberText(json, name) {
  start(json);
  if (!take('{') || take('}')) return null;
  do {
    peek();
    const key = JSON.parse(token(stringToken));
    if (!take(':')) fail();
    peek();
    const begin = at;
    value('', null);
    if (key === name) return json.slice(begin, at);
  } while (take(','));
  return null;
}
