// Why the vault was last locked, for the vault screen: null after "Lock Vault", or
// { minutes, unsavedText } after Auto-Lock. It lives in memory only.

let reason = null;

export const noteLockReason = (next) => {
  reason = next;
};

export const lastLockReason = () => reason;

function minutesText(minutes) {
  if (minutes % 60 === 0) return minutes === 60 ? '1 hour' : `${minutes / 60} hours`;
  return minutes === 1 ? '1 minute' : `${minutes} minutes`;
}

/** The vault screen's lines for a lock reason: none for a lock the user asked for. */
export function lockReasonLines(lock) {
  if (!lock) return [];
  const lines = [`The vault was locked after ${minutesText(lock.minutes)} without input.`];
  if (lock.unsavedText) lines.push('The text typed in Advanced Edit was not saved.');
  return lines;
}
