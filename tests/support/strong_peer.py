#!/usr/bin/python3
"""An independent reader and writer of the strong password form, with PyNaCl (python3-nacl).

  strong_peer.py open PASSWORD          comment on stdin -> the container's bytes as hex
  strong_peer.py seal PASSWORD OPS KIB  container as hex on stdin -> the comment

Exit 4 when the tag does not hold (wrong password or changed bytes), 1 when the comment is
not in the strong form.
"""
import sys
import unicodedata

import nacl.bindings
import nacl.exceptions
import nacl.pwhash.argon2id
import nacl.utils

MARKER = b"LWS1:"
HEADER = 49


def derive(password, salt, ops, kib):
    utf8 = unicodedata.normalize("NFC", password).encode("utf-8")
    return nacl.pwhash.argon2id.kdf(32, utf8, salt, opslimit=ops, memlimit=kib * 1024)


def open_comment(password, comment):
    if not comment.startswith(MARKER):
        sys.exit(1)
    sealed = bytes.fromhex(comment[len(MARKER):].decode("ascii"))
    if sealed[0] != 1:
        sys.exit(1)
    ops = int.from_bytes(sealed[1:5], "little")
    kib = int.from_bytes(sealed[5:9], "little")
    salt, nonce = sealed[9:25], sealed[25:49]
    key = derive(password, salt, ops, kib)
    try:
        return nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
            sealed[HEADER:], MARKER + sealed[:HEADER], nonce, key)
    except nacl.exceptions.CryptoError:
        sys.exit(4)


def seal(password, ops, kib, container):
    salt = nacl.utils.random(16)
    nonce = nacl.utils.random(24)
    header = bytes([1]) + ops.to_bytes(4, "little") + kib.to_bytes(4, "little") + salt + nonce
    key = derive(password, salt, ops, kib)
    sealed = header + nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(
        container, MARKER + header, nonce, key)
    return MARKER + sealed.hex().upper().encode("ascii")


def main():
    command, password = sys.argv[1], sys.argv[2]
    data = sys.stdin.buffer.read().strip()
    if command == "open":
        sys.stdout.write(open_comment(password, data).hex().upper())
    elif command == "seal":
        container = bytes.fromhex(data.decode("ascii"))
        sys.stdout.buffer.write(seal(password, int(sys.argv[3]), int(sys.argv[4]), container))
    else:
        sys.exit(2)


main()
