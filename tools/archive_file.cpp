#include "tools/archive_file.h"
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const char* archiveFaultText(int fault) {
    switch (fault) {
    case ARCHIVE_OK: return "OK";
    case ARCHIVE_BAD_MAGIC: return "bad magic: not a payload archive";
    case ARCHIVE_BAD_VERSION: return "format version not supported";
    case ARCHIVE_BAD_BOUNDS: return "bounds: header, directory or entry data outside the archive";
    case ARCHIVE_BAD_CRC: return "archive CRC mismatch";
    case ARCHIVE_BAD_ENTRY_READ: return "cannot be read (flags, sizes or inflate)";
    default: return "CRC mismatch";
    }
}

int loadArchiveFile(const char* command, const char* path, ArchiveFile* file) {
    file->bytes = nullptr;
    file->size = 0;
    int fd = open(path, O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) close(fd);
        fprintf(stderr, "jov %s: cannot read %s\n", command, path);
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
            close(fd);
            fprintf(stderr, "jov %s: cannot read %s\n", command, path);
            return 1;
        }
        file->bytes = (const unsigned char*)map;
    }
    close(fd);
    int unopened = openArchive(&file->archive, file->bytes, (uint32_t)file->size);
    int fault = archiveLayoutFault(file->bytes, (uint32_t)file->size);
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
