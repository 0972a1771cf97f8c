// The shortest passphrase the page accepts when one is set (vault creation, a new user).
export const MIN_PASSPHRASE_LENGTH = 8;

export const passphraseTooShortMessage = `Passphrase must be at least ${MIN_PASSPHRASE_LENGTH} characters`;

export const passphraseHint = `Min ${MIN_PASSPHRASE_LENGTH} characters`;

/**
 * The first failing check of a new passphrase and its confirmation, or null. The length
 * counts UTF-16 code units and nothing is trimmed.
 */
export function newPassphraseCheck(passphrase, confirmation) {
  if (passphrase.length < MIN_PASSPHRASE_LENGTH) return passphraseTooShortMessage;
  if (passphrase !== confirmation) return 'Passphrases do not match';
  return null;
}
