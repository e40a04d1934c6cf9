#include "tools/archive_file.h"
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include "payload/pack_manifest.h"
#include "tools/pe/setup_payload.h"
#include "tools/progress_line.h"

const char* archiveFaultText(int fault) {
    switch (fault) {
    case ARCHIVE_OK: return "OK";
    case ARCHIVE_BAD_MAGIC: return "bad magic: not a payload archive";
    case ARCHIVE_BAD_VERSION: return "format version not supported";
    case ARCHIVE_BAD_BOUNDS: return "bounds: header, directory or entry data outside the archive";
    case ARCHIVE_BAD_CRC: return "archive CRC mismatch";
    case ARCHIVE_BAD_ENTRY_READ: return "cannot be read (flags, sizes or inflate)";
    case ARCHIVE_BAD_READ: return "the archive's bytes cannot be read";
    case ARCHIVE_BAD_SHARED: return "an entry names data that is not an earlier entry's like it";
    default: return "CRC mismatch";
    }
}

int loadArchiveFile(const char* command, const char* path, ArchiveFile* file) {
    file->bytes = nullptr;
    file->size = 0;
    file->archive = PayloadArchive{};  // closed safely whatever fails before it opens
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int reason = fd < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        if (fd >= 0) close(fd);
        fprintf(stderr, "jov %s: cannot read %s: %s\n", command, path, strerror(reason));
        return 1;
    }
    if ((uint64_t)info.st_size > 0xFFFFFFFFu) {
        close(fd);
        fprintf(stderr, "jov %s: %s is larger than 4 GB\n", command, path);
        return 1;
    }
    file->size = (size_t)info.st_size;
    if (file->size) {
        void* map = mmap(nullptr, file->size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map == MAP_FAILED) {
            int reason = errno;
            close(fd);
            fprintf(stderr, "jov %s: cannot read %s: %s\n", command, path, strerror(reason));
            return 1;
        }
        file->bytes = (const unsigned char*)map;
    }
    close(fd);
    file->archiveBytes = file->bytes;
    file->archiveSize = (uint32_t)file->size;
    file->isProgram = file->size >= 2 && file->bytes[0] == 'M' && file->bytes[1] == 'Z';
    if (file->isProgram) {
        size_t at;
        std::string error;
        if (findSetupPayload(file->bytes, file->size, &at, &file->archiveSize, &error)) {
            fprintf(stderr, "jov %s: %s: %s\n", command, path, error.c_str());
            closeArchiveFile(file);
            return 1;
        }
        file->archiveBytes = file->bytes + at;
    }
    int unopened = openArchive(&file->archive, file->archiveBytes, file->archiveSize);
    int fault = (int)file->archive.layoutFault;
    if (fault || unopened) {
        fprintf(stderr, "jov %s: %s: %s\n", command, path, archiveFaultText(fault));
        closeArchiveFile(file);
        return 1;
    }
    return 0;
}

void closeArchiveFile(ArchiveFile* file) {
    closeArchive(&file->archive);
    if (file->bytes) munmap((void*)file->bytes, file->size);
    file->bytes = nullptr;
    file->size = 0;
}

int takePackOption(const char* command, int argc, char** argv, int* i, PackOptions* options) {
    const char* a = argv[*i];
    if (strcmp(a, "--format") && strcmp(a, "--compression")) return 0;
    if (*i + 1 >= argc) return -1;
    const char* fault = setPackOption(a + 2, argv[*i + 1], options);
    if (fault) {
        fprintf(stderr, "jov %s: %s: '%s'\n", command, fault, argv[*i + 1]);
        return -1;
    }
    *i += 1;
    return 1;
}

PackOptions overPackOptions(PackOptions manifest, const PackOptions& given) {
    if (given.formatVersion) manifest.formatVersion = given.formatVersion;
    if (given.compression >= 0) {
        manifest.compression = given.compression;
        manifest.lzma = given.lzma;
    }
    return manifest;
}

int packEntries(const char* command, const std::vector<PackEntry>& entries, std::vector<unsigned char>* archive,
                std::string* error, const PackOptions& options) {
    uint64_t total = 0;
    for (const PackEntry& e : entries) total += e.content.size();
    ProgressLine line;
    startProgress(&line, command, total);
    ProgressSink sink = {reportProgress, &line};
    int failed = buildArchive(entries, archive, error, &sink, options);
    endProgress(&line);
    return failed;
}
