#!/usr/bin/env python3
"""NSIS lines that repeat every registry write one run made: reads two exports of
regedit /E (before and after the run, UTF-16) and prints WriteRegStr, WriteRegBin or
WriteRegDWORD for each value that is new or changed; with --undo, the lines of an
uninstaller that take them back: DeleteRegValue for each, then DeleteRegKey /ifempty
for each key the run created, deepest first.
Usage: registry_writes.py BEFORE.reg AFTER.reg [--undo]"""
import re
import sys

ROOTS = {'HKEY_LOCAL_MACHINE': 'HKLM', 'HKEY_CLASSES_ROOT': 'HKCR', 'HKEY_CURRENT_USER': 'HKCU'}


def values(path):
    text = open(path, 'rb').read().decode('utf-16', errors='replace').replace('\\\r\n  ', '')
    found, key = {}, None
    for line in text.splitlines():
        if line.startswith('[') and line.endswith(']'):
            key = line[1:-1]
            found[(key, None)] = None  # the key itself
        elif key and '=' in line:
            name, data = line.split('=', 1)
            found[(key, name)] = data
    return found


def unquote(s):
    return s[1:-1].replace('\\\\', '\\').replace('\\"', '"')


before, after = values(sys.argv[1]), values(sys.argv[2])
undo = sys.argv[3:] == ['--undo']
created = []
for (key, name), data in after.items():
    top, _, sub = key.partition('\\')
    nsis_key = sub.replace('$', '$$')
    if top not in ROOTS or (name is None and (key, None) in before):
        continue
    if name is None:
        created.append((ROOTS[top], nsis_key))
        continue
    if before.get((key, name)) == data:
        continue
    value = '' if name == '@' else unquote(name)
    if undo:
        print('  DeleteRegValue %s "%s" "%s"' % (ROOTS[top], nsis_key, value))
    elif data.startswith('"'):
        text = unquote(data).replace('$', '$$').replace('"', '$\\"')
        print('  WriteRegStr %s "%s" "%s" "%s"' % (ROOTS[top], nsis_key, value, text))
    elif data.startswith('hex:'):
        print('  WriteRegBin %s "%s" "%s" %s' % (ROOTS[top], nsis_key, value, data[4:].replace(',', '') or '00'))
    elif data.startswith('dword:'):
        print('  WriteRegDWORD %s "%s" "%s" 0x%s' % (ROOTS[top], nsis_key, value, data[6:]))
if undo:
    for root, key in sorted(created, key=lambda k: -k[1].count('\\')):
        print('  DeleteRegKey /ifempty %s "%s"' % (root, key))
