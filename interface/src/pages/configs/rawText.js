import { jsonFaultPlace } from '../../lib/jsonPlace.js';

// The Advanced Edit panel's own checks before a whole document is sent.

/** An error text, or null when the text may be sent. */
export function rawTextRefusal(text) {
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (failure) {
    // The parser's own text first, then where the text goes wrong, as Import names it.
    const what = failure?.message ? `Invalid JSON: ${failure.message}` : 'Invalid JSON';
    const place = jsonFaultPlace(text);
    return place ? `${what} ${place}` : what;
  }
  return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)
    ? null
    : 'Top-level must be a JSON object';
}
