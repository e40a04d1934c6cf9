#!/usr/bin/env python3
# Rewrites a version 2 archive whose directory is deflated with the directory's records
# as they are, the form the first packers of version 2 wrote: a fuzz seed whose records
# a mutation can reach without first breaking the directory's CRC.
#   plain_directory.py IN OUT
import struct
import sys
import zlib

data = bytearray(open(sys.argv[1], 'rb').read())
method, = struct.unpack_from('<H', data, 12)
offset, size = struct.unpack_from('<II', data, 26)
if method == 1:
    records = zlib.decompress(bytes(data[offset:offset + size]), -15)
    data = data[:offset] + records
    struct.pack_into('<H', data, 12, 0)
    struct.pack_into('<III', data, 30, len(records), 0, 0)
    struct.pack_into('<I', data, 14, len(data))
    struct.pack_into('<I', data, 18, zlib.crc32(bytes(data[22:])))
open(sys.argv[2], 'wb').write(data)
