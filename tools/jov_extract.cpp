// jov extract ARCHIVE|SETUP.exe DIR [--stage N] [--quiet]: writes the file entries
// below DIR and reports how many and how much (--quiet: nothing on success).
// Properties ("?") and links ("^") are not files; a folder entry (one NUL, no
// file time) becomes a folder. Every name is checked before anything is written,
// so an archive with a name reaching outside DIR writes nothing; a link below DIR, on
// the way to an entry or in its place, is never followed.
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>
#include "payload/name_rules.h"
#include "payload/file_time.h"
#include "payload/payload_format.h"
#include "payload/solid_read.h"
#include "tools/archive_file.h"
#include "tools/jov_commands.h"
#include "tools/progress_line.h"

namespace {

// Unpacks an archive in two passes. runExtract first walks the directory, drops the records of
// other stages, properties and links, and checks each remaining name; only then does it create DIR
// and unpack what it kept, in directory order. An entry that fails is reported and turns the exit
// code to 1, but the ones after it are still written. makeFolders and writeFile answer nonzero on
// failure and leave the reason in errno for the caller's message.
int isFolderEntry(const PayloadArchive& archive, const PayloadEntryHeader& e, int32_t index) {
    const unsigned char* data = entryDataInPlace(archive, index, nullptr);
    return data && e.unpackedSize == 1 && e.storedSize == 1 && data[0] == 0 && e.fileTime == 0;
}

// Creates every folder of path below (not including) its last component.
int makeFolders(const std::string& path, size_t from) {
    // The search starts at from, past the part known to exist. For "out/a/b.txt" and from 4 the
    // one slash found is at 5, so only out/a is made. A trailing slash turns the last component
    // into a folder too.
    for (size_t at = path.find('/', from); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        // Entries share folders, so one that exists already counts as made.
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return 1;
    }
    return 0;
}

// The folder at relative (levels separated by '/') below the folder rootFd, each level
// made when missing and none followed when it is a link: whoever may write below DIR
// could point a level anywhere. A descriptor, or -1 with errno; a level that is a link
// is named in *link (ELOOP).
int openFolderBelow(int rootFd, const std::string& relative, std::string* link) {
    int fd = dup(rootFd);
    for (size_t start = 0; fd >= 0 && start < relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string level = relative.substr(start, end - start);
        int next = mkdirat(fd, level.c_str(), 0777) != 0 && errno != EEXIST
                       ? -1
                       : openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int reason = errno;
        struct stat info;
        if (next < 0 && fstatat(fd, level.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            *link = relative.substr(0, end);
            reason = ELOOP;
        }
        close(fd);
        errno = reason;
        fd = next;
        start = end + 1;
    }
    return fd;
}

// Writes the file at relative below rootFd through no link, neither on the way nor at
// the end. 0, or 1 with errno (ELOOP with *link for a link).
int writeFileBelow(int rootFd, const std::string& relative, const unsigned char* data, uint32_t size,
                   uint64_t fileTime, std::string* link) {
    size_t slash = relative.rfind('/');
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    int parent = openFolderBelow(rootFd, slash == std::string::npos ? "" : relative.substr(0, slash), link);
    if (parent < 0) return 1;
    int fd = openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        int reason = errno;
        struct stat info;
        if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            *link = relative;
            reason = ELOOP;
        }
        close(parent);
        errno = reason;
        return 1;
    }
    close(parent);
    for (uint32_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            int reason = n == 0 ? ENOSPC : errno;
            close(fd);
            errno = reason;
            return 1;
        }
        done += (uint32_t)n;
    }
    if (fileTime) {
        int64_t seconds;
        long nanoseconds;
        unixFromFileTime(fileTime, &seconds, &nanoseconds);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = (time_t)seconds;
        times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
        if (futimens(fd, times) != 0) {
            int reason = errno;
            close(fd);
            errno = reason;
            return 1;
        }
    }
    return close(fd) != 0;
}

// Why an entry was not written: a link on its way, named, or the system's reason.
std::string notWritten(const std::string& link, const char* folder) {
    if (!link.empty()) return "'" + link + "' below " + folder + " is a link: nothing is written through it";
    return std::string("cannot be written: ") + strerror(errno);
}

// Takes a content's pieces into one buffer of its size.
int appendPiece(void* context, const unsigned char* piece, uint32_t length) {
    std::vector<unsigned char>* content = (std::vector<unsigned char>*)context;
    content->insert(content->end(), piece, piece + length);
    return 0;
}

// Heads of the solid blocks that hold a chosen entry and do not check out whole: each
// member's CRC and the stream's clean end. Nothing of such a block is written, not even
// the members that come before the damage. One decoding for every block.
std::vector<int32_t> damagedBlocks(const PayloadArchive& archive, const std::vector<int32_t>& chosen) {
    std::vector<int32_t> damaged;
    SolidRead reader;
    openSolidRead(&reader, archive);
    int32_t checked = -1;
    for (int32_t index : chosen) {
        SolidPlace block;
        if (!solidPlace(archive, index, &block) || block.head == checked) continue;
        checked = block.head;
        for (int32_t i = block.head; i <= block.last; i++) {
            SolidPlace place;
            if (solidPlace(archive, i, &place) && place.head == block.head &&
                readSolidEntry(&reader, i, nullptr, nullptr) != ARCHIVE_OK) {
                damaged.push_back(block.head);
                break;
            }
        }
    }
    closeSolidRead(&reader);
    return damaged;
}

}  // namespace

int runExtract(int argc, char** argv) {
    const char* archivePath = nullptr;
    const char* folder = nullptr;
    int32_t stage = -1;
    int quiet = 0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--quiet")) {
            quiet = 1;
        } else if (!strcmp(argv[i], "--stage") && i + 1 < argc) {
            char* end;
            unsigned long value = strtoul(argv[++i], &end, 10);
            if (*end || end == argv[i] || value > 0x7FFFFFFF) archivePath = folder = nullptr, i = argc;
            else stage = (int32_t)value;
        } else if (!archivePath) {
            archivePath = argv[i];
        } else if (!folder) {
            folder = argv[i];
        } else {
            archivePath = folder = nullptr, i = argc;
        }
    }
    if (!archivePath || !folder) return commandUsage("extract");
    ArchiveFile file;
    if (loadArchiveFile("extract", archivePath, &file)) return 1;
    const PayloadArchive& archive = file.archive;

    struct Chosen {
        int32_t index;
        PayloadEntryHeader record;
    };
    std::vector<Chosen> chosen;
    PayloadEntryHeader e;
    DirectoryWalk walk = beginDirectoryWalk(archive);
    for (int32_t i = 0; nextDirectoryRecord(archive, &walk, &e); i++) {
        if ((stage != -1 && e.stage != (uint32_t)stage) || e.name[0] == '?' || e.name[0] == '^') continue;
        if (const char* fault = entryNameFault(e.name)) {
            fprintf(stderr, "jov extract: entry %" PRId32 " (%s): %s; nothing written\n", i, e.name, fault);
            closeArchiveFile(&file);
            return 1;
        }
        chosen.push_back({i, e});
    }

    std::string root = folder;
    if (root.empty() || root.back() != '/') root += '/';
    int rootFd = makeFolders(root, 1) ? -1 : open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        fprintf(stderr, "jov extract: cannot create %s: %s\n", folder, strerror(errno));
        closeArchiveFile(&file);
        return 1;
    }
    std::vector<int32_t> indexes;
    for (const Chosen& c : chosen) indexes.push_back(c.index);
    std::vector<int32_t> damaged = damagedBlocks(archive, indexes);
    SolidRead reader;
    openSolidRead(&reader, archive);
    int status = 0;
    uint64_t total = 0, written = 0;
    uint32_t files = 0, folders = 0;
    for (const Chosen& c : chosen) total += c.record.unpackedSize;
    ProgressLine line;
    startProgress(&line, "extract", total);
    for (const Chosen& c : chosen) {
        int32_t i = c.index;
        e = c.record;
        std::string relative = e.name, link;
        for (char& ch : relative)
            if (ch == '\\') ch = '/';
        if (isFolderEntry(archive, e, i)) {
            int made = openFolderBelow(rootFd, relative, &link);
            if (made < 0) {
                endProgress(&line);
                fprintf(stderr, "jov extract: entry %" PRId32 " (%s): %s\n", i, e.name, notWritten(link, folder).c_str());
                status = 1;
            } else {
                close(made);
                folders++;
            }
            continue;
        }
        // The entries of a solid block come out of one decoding, in turn.
        SolidPlace block;
        bool solid = solidPlace(archive, i, &block);
        std::vector<unsigned char> content;
        content.reserve(e.unpackedSize);
        ContentSink sink = {appendPiece, &content};
        uint32_t size = e.unpackedSize;
        std::string fault;
        if (solid && std::find(damaged.begin(), damaged.end(), block.head) != damaged.end())
            fault = "its solid block is damaged";
        else if (streamEntryInOrder(archive, i, &sink, &reader))
            fault = content.size() == size ? "CRC mismatch" : "cannot be read";
        if (fault.empty() && writeFileBelow(rootFd, relative, content.data(), size, e.fileTime, &link))
            fault = notWritten(link, folder);
        if (!fault.empty()) {
            endProgress(&line);
            fprintf(stderr, "jov extract: entry %" PRId32 " (%s): %s\n", i, e.name, fault.c_str());
            status = 1;
        } else {
            files++;
            written += size;
        }
        showProgress(&line, written);
    }
    closeSolidRead(&reader);
    endProgress(&line);
    close(rootFd);
    closeArchiveFile(&file);
    if (!quiet)
        printf("%s: %" PRIu32 " file%s (%" PRIu64 " bytes) and %" PRIu32 " folder%s written%s\n", folder, files,
               files == 1 ? "" : "s", written, folders, folders == 1 ? "" : "s",
               status ? "; some entries failed" : "");
    return status;
}
