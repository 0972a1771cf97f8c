import { jsonFaultPlace } from '../../lib/jsonPlace.js';

// The Advanced Edit panel's own checks before a whole document is sent.

/** An error text, or null when the text may be sent. */
export function rawTextRefusal(text) {
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (failure) {
    const place = jsonFaultPlace(text);
    const what = place ? `Invalid JSON ${place}` : 'Invalid JSON';
    return failure?.message ? `${what}: ${failure.message}` : what;
  }
  return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)
    ? null
    : 'Top-level must be a JSON object';
}
