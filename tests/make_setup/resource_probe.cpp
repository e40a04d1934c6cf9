// Prints what Windows' own resource functions find in a program loaded as data: the
// payload resource (OSP 101) and the first icon group with its images, each with its
// size and CRC-32, so a test can compare them with the files they came from.
#include <windows.h>
#include <stdio.h>
#include <zlib.h>

namespace {

unsigned long crcOf(const void* data, DWORD size) {
    return crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), size);
}

BOOL CALLBACK firstGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
    *reinterpret_cast<LPSTR*>(found) = name;
    return FALSE;
}

int printResource(HMODULE module, LPCSTR type, LPCSTR name, const char* label) {
    HRSRC found = FindResourceA(module, name, type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        printf("%s: not found\n", label);
        return 1;
    }
    DWORD size = SizeofResource(module, found);
    printf("%s: %lu bytes, crc %08lx\n", label, static_cast<unsigned long>(size), crcOf(data, size));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: resource_probe PROGRAM.exe\n");
        return 2;
    }
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        printf("not loaded: error %lu\n", GetLastError());
        return 1;
    }
    int failed = printResource(module, "OSP", MAKEINTRESOURCEA(101), "payload");
    LPSTR group = nullptr;
    EnumResourceNamesA(module, RT_GROUP_ICON, firstGroup, reinterpret_cast<LONG_PTR>(&group));
    HRSRC groupFound = group ? FindResourceA(module, group, RT_GROUP_ICON) : nullptr;
    const BYTE* dir = groupFound ? static_cast<const BYTE*>(LockResource(LoadResource(module, groupFound))) : nullptr;
    if (!dir) {
        printf("icon group: not found\n");
        return 1;
    }
    int count = dir[4] | dir[5] << 8;
    printf("icon group: %d images\n", count);
    for (int i = 0; i < count; i++) {
        const BYTE* e = dir + 6 + 14 * i;
        char label[64];
        snprintf(label, sizeof label, "icon %dx%d %d bits", e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[6] | e[7] << 8);
        failed |= printResource(module, RT_ICON, MAKEINTRESOURCEA(e[12] | e[13] << 8), label);
    }
    FreeLibrary(module);
    return failed;
}
