#!/usr/bin/env python3
"""Reads one .eml with Python's email package the way our reader reads it:
parse the whole message, decode every leaf part, write attachments to
temporary files. Prints the seconds taken and the peak memory in MB."""
import email
import email.policy
import resource
import sys
import tempfile
import time


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    start = time.perf_counter()
    message = email.message_from_bytes(data, policy=email.policy.default)
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True)
        if part.get_filename():
            with tempfile.NamedTemporaryFile(prefix="rvqpy", delete=True) as out:
                out.write(payload)
    seconds = time.perf_counter() - start
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print(f"{seconds:.3f} {peak_mb:.1f}")


if __name__ == "__main__":
    main(sys.argv[1])
