/*
 * Moves whole files between disk and memory through plain descriptors and turns each failure into
 * one "cannot VERB PATH: reason" text. That text is built from errno, so error paths save errno
 * around close and unlink and restore it before reporting. Output that must not show up half done
 * is written under a .partial name, and the rename over the target comes last. Nothing is kept
 * between calls, and a descriptor handed out through fd is the caller's to close.
 */
#include "tools/file_bytes.h"
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errno must still hold the failure on entry. The constant 1 lets callers report and return in one
// statement.
int failed(std::string* error, const char* verb, const std::string& path) {
    *error = std::string("cannot ") + verb + " " + path + ": " + strerror(errno);
    return 1;
}

}  // namespace

int readFileBytes(const std::string& path, std::vector<unsigned char>* bytes, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(error, "read", path);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Asks again to learn which test failed: errno if fstat fails, EISDIR for a folder, EINVAL
        // for a pipe, device or other special file.
        int saved = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = saved;
        return failed(error, "read", path);
    }
    // The size is fixed here, so bytes appended later are not read; an empty file skips the loop.
    bytes->resize((size_t)info.st_size);
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file sets no errno, so a reason is supplied.
            if (n == 0) errno = EIO;  // the file shrank while it was read
            int saved = errno;
            close(fd);
            errno = saved;
            return failed(error, "read", path);
        }
        done += (size_t)n;
    }
    close(fd);
    return 0;
}

int checkReadable(const std::string& path, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(error, "read", path);
    struct stat info;
    int isDirectory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    close(fd);
    // The open succeeded, so errno holds no reason of its own yet.
    if (isDirectory) errno = EISDIR;
    return isDirectory ? failed(error, "read", path) : 0;
}

int writeFileBytes(const std::string& path, const unsigned char* bytes, size_t size, std::string* error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failed(error, "write", path);
    // A write may take fewer bytes than asked, hence the loop; size 0 still leaves an empty file.
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int saved = n == 0 ? ENOSPC : errno;
            close(fd);
            unlink(path.c_str());
            errno = saved;
            return failed(error, "write", path);
        }
        done += (size_t)n;
    }
    // close can deliver a delayed write error, so success is known only after it.
    if (close(fd) != 0) {
        int saved = errno;
        unlink(path.c_str());
        errno = saved;
        return failed(error, "write", path);
    }
    return 0;
}

int moveIntoPlace(const std::string& from, const std::string& path, std::string* error) {
    if (rename(from.c_str(), path.c_str()) == 0) return 0;
    int saved = errno;
    unlink(from.c_str());
    errno = saved;
    return failed(error, "write", path);
}

int writeOutputFile(const std::string& path, const unsigned char* bytes, size_t size, std::string* error) {
    std::string partial = path + ".partial";
    if (writeFileBytes(partial, bytes, size, error)) return 1;
    return moveIntoPlace(partial, path, error);
}

int createPartialFile(const std::string& path, int* fd, std::string* error) {
    std::string partial = path + ".partial";
    *fd = open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return *fd < 0 ? failed(error, "write", partial) : 0;
}

int createScratchFile(const std::string& folder, int* fd, std::string* error) {
    const char* temporary = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string where = !folder.empty() ? folder : temporary && *temporary ? temporary : "/tmp";
    std::string pattern = where + "/.jov-scratch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    *fd = mkostemp(name.data(), O_CLOEXEC);
    if (*fd < 0) return failed(error, "write", pattern);
    // The data lives on without a name until the descriptor is closed.
    unlink(name.data());
    return 0;
}
