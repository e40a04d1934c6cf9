#include "tools/archive_file.h"
#include <stdio.h>
#include <fstream>
#include <iterator>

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

int loadArchiveFile(const char* command, const char* path, std::vector<unsigned char>* bytes,
                    PayloadArchive* archive) {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in || in.bad()) {
        fprintf(stderr, "jov %s: cannot read %s\n", command, path);
        return 1;
    }
    if (bytes->size() > 0xFFFFFFFFu) {
        fprintf(stderr, "jov %s: %s is larger than 4 GB\n", command, path);
        return 1;
    }
    openArchive(archive, bytes->data(), (uint32_t)bytes->size());
    int fault = archiveLayoutFault(bytes->data(), (uint32_t)bytes->size());
    if (fault) {
        fprintf(stderr, "jov %s: %s: %s\n", command, path, archiveFaultText(fault));
        return 1;
    }
    return 0;
}
