#!/usr/bin/env python3
"""Writes the payload benchmark's files into WORK/files and their manifest WORK/manifest.txt:
about 30 MB in 40 files, some compressible (text-like, about 3:1), some not (random
bytes, like the albums' MP3 frames). The same files every run.

Usage: make_files.py WORK"""
import os, random, sys
work = sys.argv[1]
rng = random.Random(20071227)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
         for _ in range(3000)]
os.makedirs(os.path.join(work, 'files'))
with open(os.path.join(work, 'manifest.txt'), 'w') as manifest:
    for i in range(40):
        name = 'file%02d.%s' % (i, 'txt' if i % 5 < 3 else 'bin')
        if i % 5 < 3:   # compressible: words with numbers, about 3:1
            size = rng.randint(300_000, 1_300_000)
            parts, length = [], 0
            while length < size:
                w = rng.choice(words) + (' %d' % rng.randint(0, 999) if rng.random() < 0.1 else '') + ' '
                parts.append(w); length += len(w)
            data = ''.join(parts)[:size].encode()
        else:           # incompressible: random bytes
            data = rng.randbytes(rng.randint(400_000, 1_200_000))
        with open(os.path.join(work, 'files', name), 'wb') as f:
            f.write(data)
        manifest.write('file 10 %s = files/%s\n' % (name, name))
