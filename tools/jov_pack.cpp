// jov pack MANIFEST -o ARCHIVE [--script generic|demo] [--no-check] [--format 1|2] [--compression deflate|lzma] [--solid]
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include "payload/pack_manifest.h"
#include "generic/payload_check.h"
#include "tools/file_bytes.h"
#include "tools/jov_commands.h"
#include "tools/packed_manifest.h"

int runPack(int argc, char** argv) {
    const char* manifest = nullptr;
    const char* output = nullptr;
    int script = CHECK_SCRIPT_GENERIC, checked = 1;
    PackOptions given = noPackOptions, options = plainPackOptions;
    for (int i = 1; i < argc; i++) {
        int taken = takePackOption("pack", argc, argv, &i, &given);
        if (taken < 0) return 2;
        if (taken) continue;
        if (!strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!strcmp(argv[i], "--no-check")) checked = 0;
        else if (!strcmp(argv[i], "--script") && i + 1 < argc && checkScriptByName(argv[i + 1]) >= 0)
            script = checkScriptByName(argv[++i]);
        else if (!manifest && argv[i][0] != '-') manifest = argv[i];
        else manifest = output = nullptr, i = argc;
    }
    if (!manifest || !output) return commandUsage("pack");
    std::vector<PackEntry> entries;
    std::vector<int> lines;
    std::string error;
    int fd;
    if (loadManifest(manifest, &entries, &error, &lines, &options) || createPartialFile(output, &fd, &error)) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    // Packed straight into OUTPUT.partial, which becomes the archive once it is checked.
    std::string partial = std::string(output) + ".partial";
    ArchiveFile file;
    if (packAndCheck("pack", manifest, entries, lines, overPackOptions(options, given), fd, checked ? script : -1,
                     &file)) {
        unlink(partial.c_str());
        return 1;
    }
    size_t size = file.archiveSize;
    closeArchiveFile(&file);
    if (moveIntoPlace(partial, output, &error)) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    printf("%s: %zu entries, %zu bytes\n", output, entries.size(), size);
    return 0;
}
