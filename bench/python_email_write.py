#!/usr/bin/env python3
"""Writes one message with Python's email package the way our writer writes
it: a short text and one attachment read from its file, base64, generated
with BytesGenerator into memory. Prints the seconds taken, the peak memory
in MB and the size of the written text."""
import email.message
import email.policy
import io
import resource
import sys
import time
from email.generator import BytesGenerator


def main(path):
    start = time.perf_counter()
    message = email.message.EmailMessage(policy=email.policy.SMTP)
    message["From"] = "ann@example.org"
    message["To"] = "bob@example.org"
    message["Subject"] = "Big attachment"
    message.set_content("See the attachment.\r\n")
    with open(path, "rb") as f:
        message.add_attachment(f.read(), maintype="application", subtype="octet-stream", filename="big.bin")
    out = io.BytesIO()
    BytesGenerator(out, policy=email.policy.SMTP).flatten(message)
    size = out.tell()
    seconds = time.perf_counter() - start
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print(f"{seconds:.3f} {peak_mb:.1f} {size}")


if __name__ == "__main__":
    main(sys.argv[1])
