#!/usr/bin/env python3
"""Writes the files of the ahead test's archive and its manifest: forty deflatable
files of 1 MB in stage 10, each its own text.
Usage: make_ahead_files.py OUT_DIR"""
import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
lines = ['property 2 ?CopyFirst = 10', 'property 2 ?CopyLast = 10']
words = [w + str(n) for w in ('lima', 'oscar', 'tango', 'x', 'zulu') for n in range(100)]
for i in range(40):
    text = ' '.join(random.Random(i).choices(words, k=220000))
    path = os.path.join(out, 'f%02d.txt' % i)
    with open(path, 'w') as f:
        f.write(text[:1 << 20])
    lines.append('file 10 f%02d.txt = %s' % (i, path))
with open(os.path.join(out, 'ahead.manifest'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
