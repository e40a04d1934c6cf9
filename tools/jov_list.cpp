// jov list ARCHIVE: index, stage, stored/deflated, stored and unpacked sizes,
// CRC, file time (UTC) and name of every entry.
#include <inttypes.h>
#include <stdio.h>
#include <time.h>
#include "payload/file_time.h"
#include "payload/payload_format.h"
#include "tools/archive_file.h"
#include "tools/jov_commands.h"

namespace {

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
    if (argc != 2) {
        fprintf(stderr, "usage: jov list ARCHIVE\n");
        return 2;
    }
    ArchiveFile file;
    if (loadArchiveFile("list", argv[1], &file)) return 1;
    const PayloadArchive& archive = file.archive;
    PayloadEntryHeader e;
    DirectoryWalk walk = beginDirectoryWalk(archive);
    for (int32_t i = 0; nextDirectoryRecord(archive, &walk, &e); i++) {
        char when[32];
        formatTime(e.fileTime, when);
        const char* kind = e.flags == PAYLOAD_FLAG_STORED     ? "stored"
                           : e.flags == PAYLOAD_FLAG_DEFLATED ? "deflated"
                                                              : "flags?";
        printf("%4" PRId32 " %5" PRIu32 " %-8s %10" PRIu32 " %10" PRIu32 " %08" PRIx32 " %-19s %s\n", i,
               e.stage, kind, e.storedSize, e.unpackedSize, e.contentCrc, when, e.name);
    }
    closeArchiveFile(&file);
    return 0;
}
