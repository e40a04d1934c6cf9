// jov verify ARCHIVE: the setup's own integrity check, naming what fails.
#include <inttypes.h>
#include <stdio.h>
#include "tools/archive_file.h"
#include "tools/jov_commands.h"

int runVerify(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: jov verify ARCHIVE\n");
        return 2;
    }
    ArchiveFile file;
    if (loadArchiveFile("verify", argv[1], &file)) return 1;
    const PayloadArchive& archive = file.archive;
    ArchiveCheck check;
    if (checkArchive(archive, nullptr, &check)) {
        printf("%s: OK (%" PRId32 " entries)\n", argv[1], countEntries(archive, -1));
        closeArchiveFile(&file);
        return 0;
    }
    const char* what = archiveFaultText(check.fault);
    if (check.entry < 0) {
        fprintf(stderr, "jov verify: %s: %s", argv[1], what);
    } else {
        const char* name = "";
        entryInfo(archive, check.entry, &name, nullptr, nullptr, nullptr);
        fprintf(stderr, "jov verify: %s: entry %" PRId32 " (%s): %s", argv[1], check.entry, name, what);
    }
    if (check.fault == ARCHIVE_BAD_CRC || check.fault == ARCHIVE_BAD_ENTRY_CRC)
        fprintf(stderr, " (recorded %08" PRIx32 ", computed %08" PRIx32 ")", check.storedCrc, check.actualCrc);
    fprintf(stderr, "\n");
    closeArchiveFile(&file);
    return 1;
}
