#!/usr/bin/python3
"""Writes vectors.json: envelopes, derived keys and fingerprints made with implementations
independent of ours (Debian's python3-argon2 and python3-cryptography, hashlib).

Run with the system interpreter: /usr/bin/python3 make_vectors.py > vectors.json
Every input is fixed, so a rerun reproduces the file byte for byte.
"""

import base64
import hashlib
import json
import sys

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

FINGERPRINT_PREFIX = b"tavrenok-passphrase-fp-v01:"
assert len(FINGERPRINT_PREFIX) == 27


def derive_key(passphrase: bytes, salt: bytes) -> bytes:
    raw = hash_secret_raw(secret=passphrase, salt=salt, time_cost=2, memory_cost=19456,
                          parallelism=1, hash_len=32, type=Type.ID, version=19)
    return hashlib.sha256(raw).digest()


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode("ascii")


def passphrase_case(name, passphrase, salt, nonce, plaintext):
    key = derive_key(passphrase, salt)
    sealed = AESGCM(key).encrypt(nonce, plaintext, None)
    return {
        "name": name,
        "passphrase_hex": passphrase.hex(),
        "salt_hex": salt.hex(),
        "nonce_hex": nonce.hex(),
        "plaintext_hex": plaintext.hex(),
        "derived_key_hex": key.hex(),
        "envelope": b64(salt + nonce + sealed),
    }


def vault_key_case(name, key, nonce, plaintext):
    sealed = AESGCM(key).encrypt(nonce, plaintext, None)
    return {
        "name": name,
        "key_hex": key.hex(),
        "nonce_hex": nonce.hex(),
        "plaintext_hex": plaintext.hex(),
        "envelope": b64(nonce + sealed),
    }


def fingerprint_case(passphrase):
    digest = hashlib.sha256(FINGERPRINT_PREFIX + passphrase).digest()
    return {"passphrase_hex": passphrase.hex(), "fingerprint": b64(digest[:16])}


def counting(n, start=0):
    return bytes((start + i) % 256 for i in range(n))


config = json.dumps({"database": {"host": "db.internal", "port": 5432}, "feature_flags": ["a", "b"]},
                    separators=(",", ":")).encode()

vectors = {
    "generator": "make_vectors.py: argon2-cffi low_level.hash_secret_raw (Argon2id v1.3, 19456 KiB, "
                 "2 passes, 1 lane, 32 bytes), key = SHA-256 of it; cryptography AESGCM; hashlib",
    "passphrase_envelopes": [
        passphrase_case("json config", b"correct horse battery staple", counting(16), counting(12, 0xa0), config),
        passphrase_case("empty passphrase, empty plaintext", b"", bytes(16), bytes(12), b""),
        passphrase_case("non-ASCII passphrase and text", "pässwörd — ключ 🔑".encode(), counting(16, 0x40),
                        counting(12, 0x70), "{\"greeting\":\"Grüße, мир, 世界\"}".encode()),
        passphrase_case("trailing blank matters", b"secret ", counting(16, 0x10), counting(12, 0x20), b"{}"),
    ],
    # Authenticate but open to bytes that are not UTF-8.
    "passphrase_envelopes_not_utf8": [
        passphrase_case("lone continuation byte", b"secret", counting(16, 0x33), counting(12, 0x44), b"{\"a\":\"\x80\"}"),
    ],
    "vault_key_envelopes": [
        vault_key_case("json config", counting(32, 0xc0), counting(12, 0x01), config),
        vault_key_case("empty plaintext", bytes(32), bytes(12), b""),
        vault_key_case("large plaintext", counting(32, 0x55), counting(12, 0x66),
                       b"{\"blob\":\"" + b"x" * 5000 + b"\"}"),
    ],
    "vault_key_envelopes_not_utf8": [
        vault_key_case("surrogate encoded in UTF-8", counting(32, 0x77), counting(12, 0x88), b"\xed\xa0\x80"),
    ],
    "fingerprints": [
        fingerprint_case(b""),
        fingerprint_case(b"correct horse battery staple"),
        fingerprint_case(b"Correct horse battery staple"),
        fingerprint_case("pässwörd — ключ 🔑".encode()),
    ],
}

json.dump(vectors, sys.stdout, indent=2, ensure_ascii=True)
sys.stdout.write("\n")
