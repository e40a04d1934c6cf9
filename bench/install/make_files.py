#!/usr/bin/env python3
"""Writes one payload shape of the install benchmark: the product files (text, random
data and DLL-like binaries in a few subfolders), the copy-stage lines for a jov
manifest and the File lines for an NSIS script.
Usage: make_files.py OUT_DIR SHAPE   (SHAPE: files40, single, small2000, files400, small10000, big5000)"""
import os
import random
import struct
import sys

out, shape = sys.argv[1], sys.argv[2]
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


def mixed(i):
    kind = ('txt', 'bin', 'dll')[i % 3]
    size = {'txt': rng.randint(200_000, 900_000), 'bin': rng.randint(500_000, 1_300_000),
            'dll': rng.randint(400_000, 1_100_000)}[kind]
    return kind, {'txt': text, 'bin': rng.randbytes, 'dll': dll_like}[kind](size)


files = []  # (folder, name, data)
if shape in ('files40', 'files400'):
    base = [mixed(i) for i in range(40)]
    copies = 1 if shape == 'files40' else 10
    for c in range(copies):
        for i, (kind, data) in enumerate(base):
            n = c * 40 + i
            # Each copy differs from its model from the first byte on.
            body = data if c == 0 else rng.randbytes(16) + data[16:]
            files.append((folders[n % len(folders)], 'file%03d.%s' % (n, kind), body))
elif shape == 'single':
    files.append(('', 'program.dll', dll_like(29_000_000)))
elif shape == 'small2000':
    pool = text(4096 * 64)
    for n in range(2000):
        at = rng.randrange(0, len(pool) - 4096)
        files.append((folders[n % len(folders)], 'note%04d.txt' % n, pool[at:at + 4096]))
elif shape == 'small10000':
    pool = text(1024 * 64)
    for n in range(10000):
        at = rng.randrange(0, len(pool) - 1024)
        files.append(('Data\\Set%03d' % (n % 200), 'item%05d.txt' % n, pool[at:at + 1024]))
elif shape == 'big5000':
    # The big product of the make-setup benchmark: about 1.5 GB in 5,000 files, as a game
    # ships them: ten data packs of 50 MB, then files of 20 to 400 KB; a third each text,
    # random bytes (media, already compressed) and code. Each is a view of a 96 MB pool of
    # its kind at a random place: quick to make, and no two alike.
    pool_size = 96 << 20
    pools = {'txt': memoryview(text(pool_size // 8) * 8), 'bin': memoryview(rng.randbytes(pool_size)),
             'dll': memoryview(dll_like(pool_size // 8) * 8)}
    for n in range(5000):
        kind = ('txt', 'bin', 'dll')[n % 3]
        size = 50 << 20 if n >= 4990 else rng.randint(20_000, 400_000)
        at = rng.randrange(0, pool_size - size)
        files.append((folders[n % len(folders)], 'file%04d.%s' % (n, kind), pools[kind][at:at + size]))
else:
    sys.exit('unknown shape ' + shape)

manifest, nsis = [], []
for folder, name, data in files:
    entry = (folder + '\\' if folder else '') + name
    path = os.path.join(out, 'files', *entry.split('\\'))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    manifest.append('file 10 %s = %s\n' % (entry, path))
    nsis.append((folder, path))

with open(os.path.join(out, 'copy_stage.txt'), 'w') as f:
    f.writelines(manifest)
with open(os.path.join(out, 'nsis_files.nsh'), 'w') as f:
    current = None
    for folder, path in sorted(nsis, key=lambda p: p[0]):
        if folder != current:
            f.write('  SetOutPath "$INSTDIR%s"\n' % ('\\' + folder if folder else ''))
            current = folder
        f.write('  File "%s"\n' % path)
