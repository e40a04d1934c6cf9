#!/usr/bin/env python3
"""Checks that each program is smaller than a limit in bytes and prints its size, its
sections' share and what is left below the limit, so that a failure shows where the
bytes went.

Usage: check_size.py LIMIT EXE...   exit 1 when any is as large as the limit or larger."""
import os
import struct
import sys


def sections(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
    table = pe + 24 + optional_size
    for i in range(count):
        name, raw_size = struct.unpack_from("<8s8xI", data, table + 40 * i)
        yield name.rstrip(b"\0").decode("ascii", "replace"), raw_size


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    limit = int(sys.argv[1])
    status = 0
    for path in sys.argv[2:]:
        size = os.path.getsize(path)
        shares = ", ".join("%s %d" % s for s in sections(path))
        verdict = "%d below" % (limit - size) if size < limit else "%d OVER" % (size - limit)
        print("%s: %d bytes (limit %d: %s); sections: %s" % (os.path.basename(path), size, limit, verdict, shares))
        if size >= limit:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
