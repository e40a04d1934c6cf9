// jov list ARCHIVE|SETUP.exe [--raw]: index, stage, stored/deflated, stored and
// unpacked sizes, CRC, file time (UTC) and name of every entry. On a terminal with a
// header row and sizes as the setup shows them; --raw (or any other output) in bytes.
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include "common/size_text.h"
#include "common/fixed_text.h"
#include "payload/file_time.h"
#include "payload/lzma_pieces.h"
#include "payload/payload_format.h"
#include "tools/archive_file.h"
#include "tools/jov_commands.h"

namespace {

// Prints the directory of an archive as one line per entry, from the records alone, without
// unpacking any data. runList decides once whether a person or a program reads the output, which
// sets the header row and the form of the sizes; the columns stay the same. formatTime fills the
// time column and falls back to "-" for a zero time or one that gmtime_r or strftime cannot
// handle.
void formatTime(uint64_t fileTime, char (&text)[32]) {
    int64_t seconds;
    long nanoseconds;
    unixFromFileTime(fileTime, &seconds, &nanoseconds);
    time_t t = (time_t)seconds;
    struct tm parts;
    if (!fileTime || !gmtime_r(&t, &parts) || !strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts))
        snprintf(text, sizeof text, "-");
}

}  // namespace

int runList(int argc, char** argv) {
    const char* path = nullptr;
    int raw = !isatty(STDOUT_FILENO);
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--raw")) raw = 1;
        else if (!path && argv[i][0] != '-') path = argv[i];
        else return commandUsage("list");
    }
    if (!path) return commandUsage("list");
    ArchiveFile file;
    if (loadArchiveFile("list", path, &file)) return 1;
    const PayloadArchive& archive = file.archive;
    PayloadEntryHeader e;
    DirectoryWalk walk = beginDirectoryWalk(archive);
    if (!raw)
        printf("%4s %5s %-8s %10s %10s %-8s %-19s %s\n", "#", "stage", "kind", "stored", "unpacked", "crc",
               "time (UTC)", "name");
    for (int32_t i = 0; nextDirectoryRecord(archive, &walk, &e); i++) {
        char when[32];
        formatTime(e.fileTime, when);
        const char* kind = e.flags == (PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_LZMA) ? "solid"
                           : e.flags == PAYLOAD_FLAG_STORED     ? "stored"
                           : e.flags == PAYLOAD_FLAG_DEFLATED ? "deflated"
                           : e.flags == PAYLOAD_FLAG_LZMA     ? "lzma"
                           : isPiecedLzma(e)                  ? "pieced"
                           : e.flags == (PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_X86) ? "lzma-x86"
                                                              : "flags?";
        char stored[SIZE_TEXT_CAPACITY], unpacked[SIZE_TEXT_CAPACITY];
        snprintf(stored, sizeof stored, "%" PRIu32, e.storedSize);
        snprintf(unpacked, sizeof unpacked, "%" PRIu32, e.unpackedSize);
        if (!raw) {
            copyTextCut(stored, formatSize(e.storedSize));
            copyTextCut(unpacked, formatSize(e.unpackedSize));
        }
        // An entry that stores nothing of its own names the entry whose data it has.
        if (sharesData(e)) snprintf(stored, sizeof stored, "=%" PRIu32, e.sharedWith);
        printf("%4" PRId32 " %5" PRIu32 " %-8s %10s %10s %08" PRIx32 " %-19s %s\n", i, e.stage, kind, stored,
               unpacked, e.contentCrc, when, e.name);
    }
    closeArchiveFile(&file);
    return 0;
}
