// jov pack MANIFEST -o ARCHIVE
#include <stdio.h>
#include <string.h>
#include <fstream>
#include <string>
#include "payload/pack_manifest.h"
#include "tools/jov_commands.h"

int runPack(int argc, char** argv) {
    const char* manifest = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!manifest && argv[i][0] != '-') manifest = argv[i];
        else manifest = output = nullptr, i = argc;
    }
    if (!manifest || !output) {
        fprintf(stderr, "usage: jov pack MANIFEST -o ARCHIVE\n");
        return 2;
    }
    std::vector<PackEntry> entries;
    std::vector<unsigned char> archive;
    std::string error;
    if (loadManifest(manifest, &entries, &error) || buildArchive(entries, &archive, &error)) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    // Written beside the target and renamed, so a failed write leaves no half archive.
    std::string temporary = std::string(output) + ".partial";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write((const char*)archive.data(), (std::streamsize)archive.size());
    out.close();
    if (!out || rename(temporary.c_str(), output) != 0) {
        remove(temporary.c_str());
        fprintf(stderr, "jov pack: cannot write %s\n", output);
        return 1;
    }
    printf("%s: %zu entries, %zu bytes\n", output, entries.size(), archive.size());
    return 0;
}
