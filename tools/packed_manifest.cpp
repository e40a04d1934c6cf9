#include "tools/packed_manifest.h"
#include <stdio.h>
#include <unistd.h>
#include <string>
#include "tools/payload_check_report.h"

int packAndCheck(const char* command, const char* manifest, const std::vector<PackEntry>& entries,
                 const std::vector<int>& lines, const PackOptions& options, int fd, int script, ArchiveFile* file,
                 unsigned checkFlags) {
    std::string error;
    if (packEntries(command, entries, fd, &error, options)) {
        close(fd);
        file->fd = -1, file->bytes = nullptr, file->archive = PayloadArchive{};
        fprintf(stderr, "jov %s: %s\n", command, error.c_str());
        return 1;
    }
    if (openArchiveDescriptor(command, manifest, fd, file)) return 1;
    if (script != -1 && reportPayloadCheck(manifest, file->archive, script, &lines, checkFlags)) {
        closeArchiveFile(file);
        return 1;
    }
    return 0;
}
