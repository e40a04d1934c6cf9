#!/usr/bin/env python3
"""Checks shipped Windows executables: every DLL they import must be one that Windows
always loads from its system folder, there is no delay-load table (it would load DLLs
the same unsafe way, only later), and the image is movable (dynamic base, relocations
kept), NX compatible and terminal-server aware.

Usage: check_imports.py EXE...   Prints each file's imports; exit 1 on any fault."""
import struct
import sys

ALLOWED = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
           "oleaut32.dll", "msvcrt.dll", "shlwapi.dll", "comdlg32.dll", "ntdll.dll"}
RELOCS_STRIPPED = 0x0001
FLAGS = {0x0040: "dynamic base", 0x0100: "NX compatible", 0x8000: "terminal-server aware"}
IMPORT_DIR, RELOC_DIR, DELAY_DIR = 1, 5, 13


class Image:
    def __init__(self, data):
        self.data = data
        pe = self.u32(0x3C)
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        coff = pe + 4
        sections, optional_size, self.characteristics = struct.unpack_from("<2xH12xHH", data, coff)
        optional = coff + 20
        if self.u16(optional) != 0x10B:
            raise ValueError("not a 32-bit image")
        self.dll_characteristics = self.u16(optional + 70)
        count = self.u32(optional + 92)
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i) for i in range(count)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(sections)]

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def offset(self, rva):
        for virtual_size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise ValueError("address 0x%x outside every section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def text(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii", "replace")

    def imports(self):
        rva, _ = self.directory(IMPORT_DIR)
        names = []
        if rva:
            at = self.offset(rva)
            while True:
                descriptor = struct.unpack_from("<5I", self.data, at)
                if not any(descriptor):
                    break
                names.append(self.text(descriptor[3]))
                at += 20
        return names


def faults(path):
    with open(path, "rb") as f:
        image = Image(f.read())
    found = []
    names = image.imports()
    print("%s: %s" % (path, " ".join(names)))
    found += ["imports %s" % n for n in names if n.lower() not in ALLOWED]
    if image.directory(DELAY_DIR)[0]:
        found.append("has delay-load imports")
    found += ["not %s" % what for bit, what in FLAGS.items() if not image.dll_characteristics & bit]
    if image.characteristics & RELOCS_STRIPPED or not image.directory(RELOC_DIR)[1]:
        found.append("has no relocations")
    return found


def main(paths):
    if not paths:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    status = 0
    for path in paths:
        try:
            problems = faults(path)
        except (OSError, ValueError, struct.error) as error:
            problems = ["cannot be read: %s" % error]
        for problem in problems:
            print("%s: %s" % (path, problem))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
