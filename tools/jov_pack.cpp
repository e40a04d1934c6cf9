// jov pack MANIFEST -o ARCHIVE [--script generic|demo] [--no-check] [--format 1|2] [--compression deflate|lzma]
#include <stdio.h>
#include <string.h>
#include <string>
#include "payload/pack_manifest.h"
#include "generic/payload_check.h"
#include "tools/archive_file.h"
#include "tools/file_bytes.h"
#include "tools/jov_commands.h"
#include "tools/payload_check_report.h"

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
    std::vector<unsigned char> archive;
    std::vector<int> lines;
    std::string error;
    if (loadManifest(manifest, &entries, &error, &lines, &options)) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    if (packEntries("pack", entries, &archive, &error, overPackOptions(options, given))) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    if (checked && reportManifestCheck(manifest, archive, script, lines)) return 1;
    if (writeOutputFile(output, archive.data(), archive.size(), &error)) {
        fprintf(stderr, "jov pack: %s\n", error.c_str());
        return 1;
    }
    printf("%s: %zu entries, %zu bytes\n", output, entries.size(), archive.size());
    return 0;
}
