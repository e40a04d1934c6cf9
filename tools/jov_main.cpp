// jov: packs and inspects payload archives, decodes MP3 files, makes and plays
// albums, and reads install logs.
#include <stdio.h>
#include <string.h>
#include "tools/jov_commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command commands[] = {
    {"pack", runPack, "pack MANIFEST -o ARCHIVE"},
    {"list", runList, "list ARCHIVE"},
    {"verify", runVerify, "verify ARCHIVE"},
    {"extract", runExtract, "extract ARCHIVE DIR [--stage N]"},
    {"mp3", runMp3, "mp3 decode IN.mp3 -o OUT [--format s16|f32]"},
    {"album", runAlbum, "album make|info|decode ..."},
    {"log", runLog, "log FILE.jsi"},
};

void printUsage(FILE* to) {
    fprintf(to, "usage:\n");
    for (const Command& c : commands) fprintf(to, "  jov %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : commands)
        if (!strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    fprintf(stderr, "jov: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
