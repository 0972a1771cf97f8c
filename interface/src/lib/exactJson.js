// JSON texts rewritten without going through numbers: JSON.parse rounds integers beyond
// 2^53, so a document written back out from the parsed value changes them. These work on
// the text itself and keep every number exactly as written.
//
// The reading is a hand scanner, one pass over the text without recursion: a pattern for
// whole string tokens backtracks in the window's engine and takes seconds (or throws) on a
// string of a megabyte, and a deep document would run out of stack. Only the runs of plain
// characters inside a string are skipped by a pattern, a single character class that has
// nothing to backtrack to and that the engine runs as a tight loop.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;

function fail(at) {
  const error = new SyntaxError(`Unexpected JSON text at position ${at}`);
  error.position = at;
  throw error;
}

function skipSpace(text, at) {
  let next = at;
  for (;;) {
    const code = text.charCodeAt(next);
    if (code !== 0x20 && code !== 0x09 && code !== 0x0a && code !== 0x0d) return next;
    next += 1;
  }
}

const isHex = (code) => (code >= 0x30 && code <= 0x39) || ((code | 0x20) >= 0x61 && (code | 0x20) <= 0x66);
const isDigit = (code) => code >= 0x30 && code <= 0x39;
const simpleEscapes = new Set(['"', '\\', '/', 'b', 'f', 'n', 'r', 't']);
// eslint-disable-next-line no-control-regex
const plainRun = /[^"\\\u0000-\u001f]*/y;

/** The position after the string token that starts at `at` (its opening quote). */
function stringEnd(text, at) {
  if (text.charCodeAt(at) !== QUOTE) fail(at);
  let next = at + 1;
  for (;;) {
    plainRun.lastIndex = next;
    plainRun.test(text);
    next = plainRun.lastIndex;
    const code = text.charCodeAt(next);
    if (code === QUOTE) return next + 1;
    if (code === BACKSLASH) {
      const escaped = text[next + 1];
      if (escaped === 'u') {
        for (let digit = 2; digit < 6; digit += 1) if (!isHex(text.charCodeAt(next + digit))) fail(next);
        next += 6;
      } else if (simpleEscapes.has(escaped)) {
        next += 2;
      } else {
        fail(next);
      }
    } else {
      // A control character, or the end of the text inside the string.
      fail(next);
    }
  }
}

function digitsEnd(text, at) {
  let next = at;
  while (isDigit(text.charCodeAt(next))) next += 1;
  if (next === at) fail(at);
  return next;
}

/** The position after the number or literal that starts at `at`. */
function plainEnd(text, at) {
  for (const word of ['true', 'false', 'null']) if (text.startsWith(word, at)) return at + word.length;
  let next = at;
  if (text.charCodeAt(next) === 0x2d) next += 1;
  if (text.charCodeAt(next) === 0x30) next += 1;
  else next = digitsEnd(text, next);
  if (text.charCodeAt(next) === 0x2e) next = digitsEnd(text, next + 1);
  if ((text.charCodeAt(next) | 0x20) === 0x65) {
    next += 1;
    const sign = text.charCodeAt(next);
    if (sign === 0x2b || sign === 0x2d) next += 1;
    next = digitsEnd(text, next);
  }
  return next;
}

// A string as JSON.stringify writes it, so that texts look as they always have.
const restring = (found) => (found.includes('\\') ? JSON.stringify(JSON.parse(found)) : found);

/**
 * Reads the value that starts at `at` (after any white space) and returns the position
 * after it. With `out`, writes the value to it as JSON.stringify would with `unit` as the
 * indentation ('' for compact text), numbers as written.
 */
function scanValue(text, at, unit, out) {
  const newLine = unit ? '\n' : '';
  const colon = unit ? ': ' : ':';
  const closers = [];
  let indent = '';
  let next = at;

  const member = () => {
    next = skipSpace(text, next);
    const end = stringEnd(text, next);
    out?.push(restring(text.slice(next, end)), colon);
    next = skipSpace(text, end);
    if (text.charCodeAt(next) !== 0x3a) fail(next);
    next += 1;
  };

  for (;;) {
    next = skipSpace(text, next);
    const first = text[next];
    if (first === '{' || first === '[') {
      const closing = first === '{' ? '}' : ']';
      next = skipSpace(text, next + 1);
      if (text[next] === closing) {
        next += 1;
        out?.push(first, closing);
      } else {
        closers.push(closing);
        indent += unit;
        out?.push(first, newLine, indent);
        if (closing === '}') member();
        continue;
      }
    } else {
      const end = first === '"' ? stringEnd(text, next) : plainEnd(text, next);
      if (out) {
        const found = text.slice(next, end);
        out.push(first === '"' ? restring(found) : found);
      }
      next = end;
    }
    // After a value: close what ends here, then go on with the next member or element.
    for (;;) {
      if (closers.length === 0) return next;
      next = skipSpace(text, next);
      const closing = closers.at(-1);
      if (text[next] === ',') {
        next += 1;
        out?.push(',', newLine, indent);
        if (closing === '}') member();
        break;
      }
      if (text[next] !== closing) fail(next);
      next += 1;
      closers.pop();
      indent = indent.slice(unit.length);
      out?.push(newLine, indent, closing);
    }
  }
}

function rewrite(json, unit) {
  const out = [];
  const end = skipSpace(json, scanValue(json, 0, unit, out));
  if (end !== json.length) fail(end);
  return out.join('');
}

/** The position of the first fault of the JSON text (in UTF-16 units), or -1 when it has none. */
export function jsonFaultAt(json) {
  try {
    const end = skipSpace(json, scanValue(json, 0, '', null));
    return end === json.length ? -1 : end;
  } catch (failure) {
    if (failure?.position === undefined) throw failure;
    return failure.position;
  }
}

/**
 * The JSON text with an indentation of two spaces, laid out as JSON.stringify(value, null, 2)
 * lays it out, but with each number's own text and members in the text's order.
 */
export const indentJson = (json) => rewrite(json, '  ');

/** The JSON text as compact as JSON.stringify(value) writes it, with each number's own text. */
export const compactJson = (json) => rewrite(json, '');

// The position of the value a container at `at` holds under `name` (the last member of
// that name, as JSON.parse keeps the last), or -1 when it holds none.
function childAt(text, at, name) {
  const first = text[at];
  if (first !== '{' && first !== '[') return -1;
  const closing = first === '{' ? '}' : ']';
  const index = first === '[' && /^(0|[1-9][0-9]*)$/.test(name) ? Number(name) : -1;
  if (first === '[' && index < 0) return -1;
  let next = skipSpace(text, at + 1);
  if (text[next] === closing) return -1;
  let found = -1;
  for (let place = 0; ; place += 1) {
    next = skipSpace(text, next);
    if (first === '{') {
      const end = stringEnd(text, next);
      const key = JSON.parse(text.slice(next, end));
      next = skipSpace(text, end);
      if (text.charCodeAt(next) !== 0x3a) fail(next);
      next = skipSpace(text, next + 1);
      if (key === name) found = next;
    } else if (place === index) {
      return next;
    }
    next = skipSpace(text, scanValue(text, next, '', null));
    if (text[next] !== ',') return text[next] === closing ? found : fail(next);
    next += 1;
  }
}

/**
 * The text of the value reached from the document `json` through the key names `names`
 * (members by name, elements by decimal index), or null when there is none.
 */
export function valueTextAt(json, names) {
  let at = skipSpace(json, 0);
  for (const name of names) {
    at = childAt(json, at, name);
    if (at < 0) return null;
  }
  return json.slice(at, scanValue(json, at, '', null));
}

/** The text of the value of the top-level object's member `name`, or null without one. */
export const memberText = (json, name) => valueTextAt(json, [name]);
