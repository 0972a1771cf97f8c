import { describe, expect, it } from 'vitest';
import { newPassphraseCheck } from '../src/lib/passphrase.js';

describe('a new passphrase and its confirmation', () => {
  it.each([
    ['seven characters, matching', '1234567', '1234567', 'Passphrase must be at least 8 characters'],
    ['seven characters, not matching', '1234567', 'x', 'Passphrase must be at least 8 characters'],
    ['eight spaces, matching', '        ', '        ', null],
    ['eight characters, not matching', '12345678', '12345679', 'Passphrases do not match'],
    ['a confirmation with a space more', '12345678', '12345678 ', 'Passphrases do not match'],
    ['four emoji: eight UTF-16 units', '😀😀😀😀', '😀😀😀😀', null],
    ['three emoji and a letter: seven units', '😀😀😀a', '😀😀😀a', 'Passphrase must be at least 8 characters'],
  ])('%s', (_, passphrase, confirmation, expected) => {
    expect(newPassphraseCheck(passphrase, confirmation)).toBe(expected);
  });
});
