// jov pack MANIFEST -o ARCHIVE
#include <stdio.h>
#include <string.h>
#include <string>
#include "payload/pack_manifest.h"
#include "tools/file_bytes.h"
#include "tools/jov_commands.h"
#include "tools/archive_file.h"

int runPack(int argc, char** argv) {
    const char* manifest = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!manifest && argv[i][0] != '-') manifest = argv[i];
        else manifest = output = nullptr, i = argc;
    }
    if (!manifest || !output) return commandUsage("pack");
    std::vector<PackEntry> entries;
    std::vector<unsigned char> archive;
    std::string error;
    if (loadManifest(manifest, &entries, &error)) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    if (packEntries("pack", entries, &archive, &error) || writeOutputFile(output, archive.data(), archive.size(), &error)) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    printf("%s: %zu entries, %zu bytes\n", output, entries.size(), archive.size());
    return 0;
}
