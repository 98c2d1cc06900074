#!/usr/bin/env python3
"""Reads messages as the program's writer wrote it (dot-stuffed lines, no
final ".") with Python's email package and prints what that package makes
of each, one item a line, bytes in hexadecimal:

    message <index of the file among the arguments>
    defects <number of defects the parser noted>
    text <index of the text> <line>
    attachment <file name> <size> <sha256 of the bytes>

Attachments are the parts that name a file; in a body without MIME parts
the uuencoded and xxencoded blocks ("begin" ... "end") are decoded here,
since the email package leaves them in the text.
"""
import binascii
import email
import email.policy
import hashlib
import sys

XX_ALPHABET = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
UU_ALPHABET = "`" + "".join(chr(c) for c in range(0x21, 0x60))


def undo_dot_stuffing(data):
    lines = data.split(b"\r\n")
    return b"\r\n".join(line[1:] if line.startswith(b"..") else line for line in lines)


def decode_block_line(line, alphabet):
    values = [alphabet.index(c) for c in line]
    count, values = values[0], values[1:]
    out = bytearray()
    for i in range(0, len(values) - len(values) % 4, 4):
        a, b, c, d = values[i:i + 4]
        out += bytes([(a << 2 | b >> 4) & 255, (b << 4 | c >> 2) & 255, (c << 6 | d) & 255])
    return bytes(out[:count])


def block_alphabet(first):
    """The scheme of a block from its first data line: "M" and "h" start full
    lines; a shorter line is read under the scheme whose count fits its length."""
    if first.startswith("M"):
        return UU_ALPHABET
    if first.startswith("h"):
        return XX_ALPHABET
    for alphabet in (UU_ALPHABET, XX_ALPHABET):
        n = alphabet.find(first[:1])
        if first and n >= 0 and len(first) - 1 == (n + 2) // 3 * 4:
            return alphabet
    raise ValueError("no scheme fits " + repr(first))


def decode_block(data):
    lines = [d for d in data if d]
    if not lines:
        return b""
    alphabet = block_alphabet(lines[0])
    return b"".join(decode_block_line(d, alphabet) for d in lines)


def split_blocks(lines):
    """The text lines outside begin/end blocks, and each block's name and bytes."""
    text, blocks, i = [], [], 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("begin ") and len(line) >= 10 and line[6:9].strip().isdigit() and line[9] == " ":
            name, data, i = line[10:], [], i + 1
            while lines[i].strip() != "end":
                data.append(lines[i])
                i += 1
            blocks.append((name, decode_block(data)))
        else:
            text.append(line)
        i += 1
    return text, blocks


def check(path):
    with open(path, "rb") as f:
        raw = undo_dot_stuffing(f.read())
    message = email.message_from_bytes(raw, policy=email.policy.default)
    defects = len(message.defects)
    texts, attachments = [], []
    for part in message.walk():
        defects += len(part.defects) if part is not message else 0
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        name = part.get_filename()
        if name is not None:
            attachments.append((name, payload))
            continue
        lines = payload.decode("latin-1").split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
        if not message.is_multipart():
            lines, blocks = split_blocks(lines)
            attachments += blocks
        texts.append(lines)
    print("defects", defects)
    for index, lines in enumerate(texts):
        while lines and lines[-1] == "":
            lines.pop()
        for line in lines:
            print("text", index, line.encode("latin-1").hex())
    for name, data in attachments:
        print("attachment", name.encode("latin-1").hex(), len(data), hashlib.sha256(data).hexdigest())


def main():
    for index, path in enumerate(sys.argv[1:]):
        print("message", index)
        check(path)


if __name__ == "__main__":
    main()
