#!/usr/bin/env python3
# The real-files shape, built from what the machine has: the documentation and the
# shared libraries that Debian installs, about 97 MB in some 6,000 files, many of them
# identical (the copyright files of related packages). Copies them below OUT/files and
# writes OUT/copy_stage.txt (manifest lines of copy stage 10) and OUT/nsis_files.nsh
# (the same files for NSIS). Names that a setup may not carry are left out.
#   real_files.py OUT [MEGABYTES]
import os
import re
import shutil
import sys

out = sys.argv[1]
budget = int(sys.argv[2] if len(sys.argv) > 2 else 97) * 1000000
most_files = 6900
plain = re.compile(r'^[A-Za-z0-9][A-Za-z0-9._+~@,-]*$')
devices = {'con', 'prn', 'aux', 'nul'} | {'com%d' % i for i in range(1, 10)} | {'lpt%d' % i for i in range(1, 10)}


def usable(parts):
    return all(plain.match(p) and not p.endswith('.') and p.split('.')[0].lower() not in devices
               for p in parts) and len('\\'.join(parts)) < 200


def walk(top, keep):
    for folder, subfolders, names in os.walk(top):
        subfolders.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            if not os.path.islink(path) and os.path.isfile(path) and keep(path):
                yield path


docs = walk('/usr/share/doc', lambda p: os.path.getsize(p) <= 256 << 10)
libs = walk('/usr/lib', lambda p: '.so' in os.path.basename(p) and os.path.getsize(p) <= 256 << 10)
total, picked, taken = 0, [], set()
for path in list(docs) + list(libs):
    size = os.path.getsize(path)
    rel = os.path.relpath(path, '/usr')
    parts = rel.split('/')
    key = rel.lower()
    if total + size > budget or len(picked) >= most_files or not usable(parts) or key in taken:
        continue
    taken.add(key)
    picked.append(parts)
    total += size
    target = os.path.join(out, 'files', *parts)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(path, target)

with open(os.path.join(out, 'copy_stage.txt'), 'w') as m:
    for parts in picked:
        m.write('file 10 %s = files/%s\n' % ('\\'.join(parts), '/'.join(parts)))
with open(os.path.join(out, 'nsis_files.nsh'), 'w') as n:
    folder = None
    for parts in picked:
        if parts[:-1] != folder:
            folder = parts[:-1]
            n.write('  SetOutPath "$INSTDIR\\%s"\n' % '\\'.join(folder))
        n.write('  File "%s"\n' % os.path.join(out, 'files', *parts))
print('%d files, %.1f MB' % (len(picked), total / 1e6))
