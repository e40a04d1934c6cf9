#include "install/file_write.h"
#include "install/failure_note.h"
#include "install/file_in_use.h"
#include "install/journal_undo.h"
#include "install/restart_replacements.h"
#include "install/run_journal.h"
#include "common/fixed_text.h"

namespace {

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// What lies at path, in one lookup: every file written asks this.
enum PathKind { PATH_NOTHING, PATH_FILE, PATH_FOLDER };

PathKind kindOf(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PATH_NOTHING;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PATH_FOLDER : PATH_FILE;
}

// path + ".~" + letter + digit, the first such name that is free. At most 259
// characters for a path of 255.
int freeNameBeside(const char* path, char letter, char (&name)[MAX_PATH]) {
    for (char digit = '0'; digit <= '9'; digit++) {
        char suffix[] = {'.', '~', letter, digit, '\0'};
        if (copyText(name, path) || appendText(name, suffix)) return 1;
        if (!exists(name)) return 0;
    }
    return 1;
}

// A new file at path, named in the journal (as kind) before it is made. When it cannot
// be made, the note goes again: a name another program took in the meantime must not be
// deleted as this run's. 0, 1, or FILE_WRITE_TAKEN when something is at path.
int createNoted(char kind, const char* path, HANDLE* file) {
    *file = INVALID_HANDLE_VALUE;
    if (journalNote(kind, path)) {
        noteFailure(path, GetLastError());
        return 1;
    }
    *file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*file != INVALID_HANDLE_VALUE) return 0;
    DWORD error = GetLastError();
    journalDropLast();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return FILE_WRITE_TAKEN;
    noteFailure(path, error);
    return 1;
}

bool refusedBySharing(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

enum { SET_ASIDE_HELD = 2 };

// Keeps the old content of path in a file beside it. moved: it was renamed (path is
// gone), else it was copied because another program holds path open with write
// sharing. SET_ASIDE_HELD, with nothing made or noted, when the holder lets neither
// happen.
int setAside(const char* path, bool* moved, char (&aside)[MAX_PATH]) {
    if (freeNameBeside(path, 'k', aside) || journalNote('A', path, aside)) return 1;
    *moved = MoveFileA(path, aside) != 0;
    if (*moved) return journalNote('W', path);
    DWORD error = GetLastError();
    if (refusedBySharing(error) && heldByAnotherProgram(path)) {
        journalDropLast();
        return SET_ASIDE_HELD;
    }
    if (!refusedBySharing(error) || !CopyFileA(path, aside, TRUE)) {
        noteFailure(path, error);
        return 1;
    }
    return journalNote('W', path);
}

// The new content, complete in the temporary file, takes the held target's place when
// Windows restarts; until then it stays (a rollback deletes it with the journal's note).
int waitForRestart(FileWrite* w) {
    if (replaceAtRestart(w->temporary, w->target)) {
        noteFailure(w->target, GetLastError());
        DeleteFileA(w->temporary);
        return 1;
    }
    copyText(w->staysToRestart, w->temporary);
    w->atRestart = true;
    return 0;
}

void setTimes(HANDLE file, uint64_t fileTime) {
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(fileTime);
    t.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    SetFileTime(file, &t, &t, &t);
}

// Puts the old content back after the new one could not be placed.
void putBack(const char* aside, const char* target, bool moved) {
    if (moved)
        MoveFileA(aside, target);
    else if (copyContentInPlace(aside, target, 0) == 0)
        DeleteFileA(aside);
}

// A staged new file goes into place, named in the journal first; when it cannot, the
// note goes again, as for a file made in place.
int placeStaged(FileWrite* w) {
    if (journalNote('F', w->target)) {
        noteFailure(w->target, GetLastError());
        DeleteFileA(w->temporary);
        return 1;
    }
    if (MoveFileA(w->temporary, w->target)) return 0;
    DWORD error = GetLastError();
    journalDropLast();
    DeleteFileA(w->temporary);
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return FILE_WRITE_TAKEN;
    noteFailure(w->target, error);
    return 1;
}

}  // namespace

int openFileWrite(FileWrite* w, const char* path, bool replacing, bool staged) {
    w->file = INVALID_HANDLE_VALUE;
    w->temporary[0] = '\0';
    w->staysToRestart[0] = '\0';
    w->atRestart = false;
    w->held = false;
    if (copyText(w->target, path)) return 1;
    w->replacing = replacing;
    if (!replacing && !staged) return createNoted('F', path, &w->file);
    // The temporary's name was free a moment ago: one taken since is a plain failure.
    return freeNameBeside(path, 'j', w->temporary) || createNoted('T', w->temporary, &w->file) != 0;
}

int writeFilePiece(FileWrite* w, const void* data, uint32_t size) {
    DWORD written = 0;
    if (!size) return 0;
    if (!WriteFile(w->file, data, size, &written, nullptr)) {
        noteFailure(w->target, GetLastError());
        return 1;
    }
    if (written == size) return 0;
    noteFailure(w->target, ERROR_DISK_FULL);  // a short write: the disk took no more
    return 1;
}

void discardFileWrite(FileWrite* w) {
    if (w->file != INVALID_HANDLE_VALUE) CloseHandle(w->file);
    w->file = INVALID_HANDLE_VALUE;
    DeleteFileA(w->temporary[0] ? w->temporary : w->target);
}

int finishFileWrite(FileWrite* w, uint64_t fileTime) {
    if (fileTime) setTimes(w->file, fileTime);
    BOOL closed = CloseHandle(w->file);
    w->file = INVALID_HANDLE_VALUE;
    if (!closed) {
        noteFailure(w->target, GetLastError());
        discardFileWrite(w);
        return 1;
    }
    if (!w->replacing) return w->temporary[0] ? placeStaged(w) : 0;
    bool moved = false;
    char aside[MAX_PATH];
    int failed = setAside(w->target, &moved, aside);
    if (failed == SET_ASIDE_HELD) {
        if (w->held) return waitForRestart(w);
        noteFailure(w->target, ERROR_SHARING_VIOLATION);
        DeleteFileA(w->temporary);
        return 1;
    }
    if (!failed) {
        failed = moved ? !MoveFileA(w->temporary, w->target)
                       : copyContentInPlace(w->temporary, w->target, fileTime);
        if (failed) {
            noteFailure(w->target, GetLastError());
            putBack(aside, w->target, moved);
        } else if (moved && w->held) {
            copyText(w->staysToRestart, aside);  // a running image cannot be deleted
        }
    }
    DeleteFileA(w->temporary);
    return failed;
}

int setAsideGoing(const char* path, char (&aside)[MAX_PATH]) {
    if (freeNameBeside(path, 'k', aside) || journalNote('A', path, aside)) return 1;
    if (MoveFileA(path, aside)) return 0;
    journalDropLast();
    return 1;
}

int writeWholeFile(const char* path, const void* data, uint32_t size, uint64_t fileTime) {
    FileWrite w;
    PathKind kind = kindOf(path);
    if (kind == PATH_FOLDER || openFileWrite(&w, path, kind == PATH_FILE)) return 1;
    if (writeFilePiece(&w, data, size)) {
        discardFileWrite(&w);
        return 1;
    }
    return finishFileWrite(&w, fileTime);
}
