#!/usr/bin/env python3
"""Writes the benchmark's product files: about 30 MB in 40 files of three kinds
(text, random data, DLL-like binaries) in a few subfolders, plus the copy-stage
lines for a jov manifest and the File lines for an NSIS script.
Usage: make_files.py OUT_DIR"""
import os
import random
import struct
import sys

out = sys.argv[1]
rng = random.Random(20071227)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
         for _ in range(2000)]
folders = ['', 'Help', 'Plugins', 'Plugins\\Effects', 'Samples', 'Skins\\Classic']


def text(size):
    parts, length = [], 0
    while length < size:
        w = rng.choice(words) + ('\r\n' if rng.random() < 0.08 else ' ')
        parts.append(w)
        length += len(w)
    return ''.join(parts)[:size].encode()


def dll_like(size):
    # A header, then "code": short instruction-like runs drawn from a small
    # vocabulary, with zero-padded sections and a string table.
    vocabulary = [rng.randbytes(rng.randint(2, 7)) for _ in range(400)]
    data = bytearray(b'MZ' + bytes(58) + struct.pack('<I', 0x80) + bytes(64) + b'PE\0\0')
    while len(data) < size * 0.7:
        data += rng.choice(vocabulary)
        if rng.random() < 0.002:
            data += bytes(rng.randint(64, 512))
    while len(data) < size:
        data += rng.choice(words).encode() + b'\0'
    return bytes(data[:size])


manifest, nsis = [], []
for i in range(40):
    kind = ('txt', 'bin', 'dll')[i % 3]
    size = {'txt': rng.randint(200_000, 900_000), 'bin': rng.randint(500_000, 1_300_000),
            'dll': rng.randint(400_000, 1_100_000)}[kind]
    data = {'txt': text, 'bin': rng.randbytes, 'dll': dll_like}[kind](size)
    folder = folders[i % len(folders)]
    name = (folder + '\\' if folder else '') + 'file%02d.%s' % (i, kind)
    path = os.path.join(out, 'files', *name.split('\\'))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    manifest.append('file 10 %s = %s\n' % (name, path))
    nsis.append((folder, path))

with open(os.path.join(out, 'copy_stage.txt'), 'w') as f:
    f.writelines(manifest)
with open(os.path.join(out, 'nsis_files.nsh'), 'w') as f:
    current = None
    for folder, path in nsis:
        if folder != current:
            f.write('  SetOutPath "$INSTDIR%s"\n' % ('\\' + folder if folder else ''))
            current = folder
        f.write('  File "%s"\n' % path)
