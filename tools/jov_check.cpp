// jov check MANIFEST|ARCHIVE|SETUP.exe [--script generic|demo]: whether the script can
// install it.
#include <stdio.h>
#include <string.h>
#include <fstream>
#include <string>
#include "payload/pack_manifest.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "generic/payload_check.h"
#include "tools/archive_file.h"
#include "tools/file_bytes.h"
#include "tools/packed_manifest.h"
#include "tools/jov_commands.h"
#include "tools/payload_check_report.h"

// An archive or a setup program, rather than a manifest.
static bool isPackedFile(const char* path) {
    // Zeroed, and gcount is tested before the bytes count, so a file shorter than the magic is
    // judged only on what was read.
    char head[PAYLOAD_MAGIC_LENGTH] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    // "MZ" opens every Windows program, so two bytes are enough to take the file for a setup.
    if (in.gcount() >= 2 && head[0] == 'M' && head[1] == 'Z') return true;
    // A file that cannot be opened gives a count of 0 and is therefore handled as a manifest.
    return in.gcount() == (std::streamsize)sizeof head && memcmp(head, payloadMagic, sizeof head) == 0;
}

static int checkManifest(const char* path, int script) {
    std::vector<PackEntry> entries;
    std::vector<int> lines;
    std::string error;
    PackOptions options = plainPackOptions;
    int fd;
    // The scratch file is made only once the manifest has loaded; either failure leaves its text
    // in error.
    if (loadManifest(path, &entries, &error, &lines, &options) || createScratchFile("", &fd, &error)) {
        fprintf(stderr, "jov check: %s\n", error.c_str());
        return 1;
    }
    // A manifest of the generic script is made into a setup by make-setup, which adds
    // the uninstaller the manifest leaves out.
    ArchiveFile file;
    if (packAndCheck("check", path, entries, lines, options, fd, script, &file,
                     script == CHECK_SCRIPT_GENERIC ? CHECK_UNINSTALLER_ADDED : 0))
        return 1;
    closeArchiveFile(&file);
    return 0;
}

static int checkArchiveFile(const char* path, int script) {
    ArchiveFile file;
    if (loadArchiveFile("check", path, &file)) return 1;
    // The result is held back so that the file is closed whether or not the payload was refused.
    int refused = reportPayloadCheck(path, file.archive, script, nullptr);
    closeArchiveFile(&file);
    return refused;
}

int runCheck(int argc, char** argv) {
    const char* input = nullptr;
    int script = CHECK_SCRIPT_GENERIC;
    for (int i = 1; i < argc; i++) {
        // An unknown script name, or --script as the last argument, fails this test; its leading
        // '-' then keeps it from being the input, and the last branch ends the loop with input
        // null.
        if (!strcmp(argv[i], "--script") && i + 1 < argc && checkScriptByName(argv[i + 1]) >= 0)
            script = checkScriptByName(argv[++i]);
        else if (!input && argv[i][0] != '-') input = argv[i];
        else input = nullptr, i = argc;
    }
    // Null stands for a missing input as well as for a wrong argument; both exit 2, while a
    // refused payload exits 1.
    if (!input) return commandUsage("check");
    if (isPackedFile(input) ? checkArchiveFile(input, script) : checkManifest(input, script)) return 1;
    printf("%s: the %s script can install it\n", input, script == CHECK_SCRIPT_DEMO ? "demo" : "generic");
    return 0;
}
