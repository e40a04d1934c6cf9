/*
 * Opens payload archives for the command-line tools and writes new ones through a file descriptor.
 * Opening maps the file, finds the archive inside it (the whole file, or a part of a program that
 * starts with MZ), checks its layout, and then has entry data read with pread. An opened
 * ArchiveFile owns both mapping and descriptor until closeArchiveFile. Packing merges command-line
 * options over the manifest's and streams the entries out with a progress line.
 */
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
    case ARCHIVE_BAD_SOLID: return "the entries of a solid block do not hold together";
    case ARCHIVE_BAD_DIRECTORY: return "the directory does not unpack to its size and CRC";
    // A fault code with no case of its own reads as a CRC mismatch, so a new code needs a case
    // here.
    default: return "CRC mismatch";
    }
}

namespace {

// The entries' data through pread: the mapped pages of the data stay untouched.
int readFromFile(void* context, uint32_t at, void* buffer, uint32_t length) {
    const ArchiveFile* file = (const ArchiveFile*)context;
    // Archive offsets count from the archive's first byte, so its place in the file is added: with
    // the archive at 4096, offset 100 reads at 4196.
    off_t offset = (off_t)(file->archiveBytes - file->bytes) + at;
    for (uint32_t done = 0; done < length;) {
        ssize_t n = pread(file->fd, (char*)buffer + done, length - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before length bytes came, which fails like a read error.
        if (n <= 0) return 1;
        done += (uint32_t)n;
    }
    return 0;
}

int writeToFile(void* context, uint64_t at, const void* bytes, size_t size) {
    int fd = *(const int*)context;
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, (const char*)bytes + done, size - done, (off_t)(at + done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes leaves errno unset, so ENOSPC gives the failure a reason.
        if (n <= 0) return n == 0 ? (errno = ENOSPC, 1) : 1;
        done += (size_t)n;
    }
    return 0;
}

}  // namespace

int loadArchiveFile(const char* command, const char* path, ArchiveFile* file) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file->fd = -1;
        file->bytes = nullptr;
        file->archive = PayloadArchive{};
        fprintf(stderr, "jov %s: cannot read %s: %s\n", command, path, strerror(errno));
        return 1;
    }
    return openArchiveDescriptor(command, path, fd, file);
}

// Takes over fd: every failure closes it, so the caller must not close it again.
int openArchiveDescriptor(const char* command, const char* path, int fd, ArchiveFile* file) {
    file->fd = fd;
    file->bytes = nullptr;
    file->size = 0;
    file->archive = PayloadArchive{};  // closed safely whatever fails before it opens
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A directory can be opened read-only, so it is turned away here; a pipe or device gets
        // EINVAL.
        int reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        fprintf(stderr, "jov %s: cannot read %s: %s\n", command, path, strerror(reason));
        closeArchiveFile(file);
        return 1;
    }
    // Sizes and offsets in the archive are 32-bit: 4294967295 bytes pass, one more would wrap
    // archiveSize to 0.
    if ((uint64_t)info.st_size > 0xFFFFFFFFu) {
        fprintf(stderr, "jov %s: %s is larger than 4 GB\n", command, path);
        closeArchiveFile(file);
        return 1;
    }
    file->size = (size_t)info.st_size;
    // mmap refuses a length of zero, so an empty file keeps null bytes and goes on to openArchive
    // with size 0.
    if (file->size) {
        void* map = mmap(nullptr, file->size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            fprintf(stderr, "jov %s: cannot read %s: %s\n", command, path, strerror(errno));
            closeArchiveFile(file);
            return 1;
        }
        file->bytes = (const unsigned char*)map;
    }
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
    // The source set below holds a pointer to file, so the ArchiveFile must stay at its address
    // while the archive is open.
    int unopened = openArchive(&file->archive, file->archiveBytes, file->archiveSize);
    int fault = (int)file->archive.layoutFault;
    if (fault || unopened) {
        fprintf(stderr, "jov %s: %s: %s\n", command, path, archiveFaultText(fault));
        closeArchiveFile(file);
        return 1;
    }
    // The block and the file are the same bytes, so this holds unless the file changes
    // under us; the archive then keeps reading its block.
    readArchiveThrough(&file->archive, ArchiveSource{readFromFile, file});
    return 0;
}

// The archive goes first, while the mapping and descriptor it reads from still exist. Resetting
// the fields keeps a second call from closing a descriptor number since reused.
void closeArchiveFile(ArchiveFile* file) {
    closeArchive(&file->archive);
    if (file->bytes) munmap((void*)file->bytes, file->size);
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
    file->bytes = nullptr;
    file->size = 0;
}

// Answers 1 for an option taken, 0 for one that is not a pack option, -1 for a missing or refused
// value. After an option with a value, *i rests on the value, so the caller's own step moves past
// it.
int takePackOption(const char* command, int argc, char** argv, int* i, PackOptions* options) {
    const char* a = argv[*i];
    if (!strcmp(a, "--solid")) return setPackOption("solid", "", options), 1;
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
    // Zero means not given for the version and solid, so the command line can turn solid on but
    // not off. For compression 0 is a real choice and only a negative value means not given; lzma
    // travels with it.
    if (given.formatVersion) manifest.formatVersion = given.formatVersion;
    if (given.solid) manifest.solid = given.solid;
    if (given.compression >= 0) {
        manifest.compression = given.compression;
        manifest.lzma = given.lzma;
    }
    return manifest;
}

int packEntries(const char* command, const std::vector<PackEntry>& entries, int fd, std::string* error,
                const PackOptions& options) {
    uint64_t total = 0, size = 0;
    for (const PackEntry& e : entries) total += packEntrySize(e);
    ProgressLine line;
    startProgress(&line, command, total);
    ProgressSink sink = {reportProgress, &line};
    ArchiveOutput out = {writeToFile, &fd};
    int failed = writeArchive(entries, out, options, 0, &size, error, &sink);
    endProgress(&line);
    // Writing does not shorten a file that was longer before: 600 bytes written over 1000 would
    // leave 400 old ones behind.
    if (!failed && ftruncate(fd, (off_t)size) != 0) *error = std::string("cannot write the archive: ") + strerror(errno), failed = 1;
    return failed;
}
