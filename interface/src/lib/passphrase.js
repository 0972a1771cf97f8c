// The shortest passphrase the page accepts when one is set (vault creation, a new user).
export const MIN_PASSPHRASE_LENGTH = 8;

export const passphraseTooShortMessage = `Passphrase must be at least ${MIN_PASSPHRASE_LENGTH} characters`;

export const passphraseHint = `Min ${MIN_PASSPHRASE_LENGTH} characters`;
