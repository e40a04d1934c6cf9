#include "install/journal_undo.h"
#include "common/fixed_text.h"
#include "common/folder_links.h"
#include "install/registry_root_key.h"
#include "install/path_rules.h"
#include "install/earlier_install.h"
#include "install/uninstall_entries.h"
#include "install/log_records.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>

namespace {

void deleteFile(const char* path) {
    // DeleteFileA refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Puts the old content kept in aside back at target. changed: the target has
// received (or was about to receive) new content. Whatever fails, the aside file stays.
void restoreAside(const char* target, const char* aside, bool changed) {
    // The record is written before the rename or copy, so a run killed in between leaves no aside
    // file and the target untouched.
    if (!exists(aside)) return;
    if (!exists(target)) {
        MoveFileA(aside, target);
        return;
    }
    if (!changed) {  // a copy that may be incomplete; the target is still the old file
        deleteFile(aside);
        return;
    }
    SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
    // The replacement fails while another program holds the target open without delete sharing;
    // its content is then rewritten in place. The aside file is deleted only once that has worked,
    // as it is otherwise the one copy of the old content.
    if (MoveFileExA(aside, target, MOVEFILE_REPLACE_EXISTING)) return;
    if (copyContentInPlace(aside, target, 0) == 0) deleteFile(aside);
}

HKEY openKey(const char* keyPath, REGSAM rights, LONG* result = nullptr) {
    HKEY root = rootKeyFromPrefix(keyPath);
    HKEY key = nullptr;
    LONG opened = root ? RegOpenKeyExA(root, keyPath + ROOT_PREFIX_LENGTH, 0, rights, &key) : ERROR_INVALID_HANDLE;
    if (result) *result = opened;
    return opened == ERROR_SUCCESS ? key : nullptr;
}

bool keyExists(const char* keyPath) {
    LONG opened;
    HKEY key = openKey(keyPath, KEY_QUERY_VALUE, &opened);
    if (key) RegCloseKey(key);
    return opened != ERROR_FILE_NOT_FOUND;
}

// Only a key that holds nothing goes: whatever else came into it stays with it.
void removeEmptyKey(const char* keyPath) {
    HKEY key = openKey(keyPath, KEY_QUERY_VALUE);
    if (!key) return;
    DWORD subkeys = 1, values = 1;
    LONG queried = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                    nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (queried != ERROR_SUCCESS || subkeys || values) return;
    const char* last = strrchr(keyPath, '\\');
    // A key right below the root ("HKCR\.jov") has the root itself as its parent.
    if (!last || last - keyPath < ROOT_PREFIX_LENGTH - 1) return;
    char parentPath[JOURNAL_PATH_CAPACITY];
    memcpy(parentPath, keyPath, last - keyPath);
    parentPath[last - keyPath] = '\0';
    HKEY parent = last - keyPath == ROOT_PREFIX_LENGTH - 1 ? rootKeyFromPrefix(keyPath)
                                                           : openKey(parentPath, KEY_QUERY_VALUE);
    if (!parent) return;
    RegDeleteKeyA(parent, last + 1);
    if (parent != rootKeyFromPrefix(keyPath)) RegCloseKey(parent);
}

// false when the value keeps what this run gave it.
bool restoreValue(const JournalRecord& r) {
    static unsigned char data[JOURNAL_OLD_DATA_LIMIT];
    bool existed = false;
    uint32_t type = 0, size = 0;
    if (parseOldValue(r.old, &existed, &type, data, &size)) return false;
    LONG opened;
    HKEY key = openKey(r.first, KEY_SET_VALUE, &opened);
    if (!key) return opened == ERROR_FILE_NOT_FOUND && !existed;  // gone with its key
    const char* name = r.second[0] ? r.second : nullptr;
    LONG result = existed ? RegSetValueExA(key, name, 0, type, data, size) : RegDeleteValueA(key, name);
    RegCloseKey(key);
    return result == ERROR_SUCCESS || (!existed && result == ERROR_FILE_NOT_FOUND);
}

// Whoever may write the journal's folder may also have put a folder link in it: a
// file or folder named through one, or that is one, lies elsewhere than its name says.
bool behindLink(const JournalRecord& r, const JournalTrust& trust) {
    if (r.kind != 'D' && r.kind != 'F' && r.kind != 'T' && r.kind != 'A') return false;
    const char* paths[] = {r.first, r.kind == 'A' ? r.second : r.first};
    const char* folders[] = {trust.journalFolder, trust.earlierFolder};
    for (const char* folder : folders)
        for (const char* path : paths)
            if (folder[0] && isPathBelow(path, folder, 1) && crossesFolderLink(path, strlen(folder))) return true;
    return false;
}

bool runsUninstaller(HKEY base, const char* name, void* uninstaller) {
    HKEY entry;
    if (RegOpenKeyExA(base, name, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS) return false;
    char command[1024];
    DWORD type = 0, size = sizeof command - 1;
    bool runs = RegQueryValueExA(entry, "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(command), &size) ==
                    ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ);
    RegCloseKey(entry);
    command[runs ? size : 0] = '\0';
    return runs && uninstallCommandRuns(command, static_cast<const char*>(uninstaller));
}

// Whether an Uninstall entry, this product's or another's, runs the uninstaller at
// path; also when the list kept changing while it was looked through.
bool uninstallerReliedOn(const char* path) {
    HKEY base = openUninstallKey(KEY_READ);
    if (!base) return false;
    int walked = walkUninstallEntries(base, runsUninstaller, const_cast<char*>(path));
    RegCloseKey(base);
    return walked != WalkNotFound;
}

// true when what the record names is as it was before the run, or is left to whoever
// relies on it. later is the record after it, which for a target set aside tells
// whether it was given new content.
bool undoRecord(const JournalRecord& r, const JournalRecord& later, const JournalTrust* trust) {
    // The uninstaller a killed run placed may have become another product's since:
    // whatever stands there stays while an entry runs it.
    bool shared = trust && (r.kind == 'F' || r.kind == 'A') && sameText(r.first, trust->uninstallerPath) &&
                  exists(r.first) && uninstallerReliedOn(r.first);
    switch (r.kind) {
    case 'D': RemoveDirectoryA(r.first); return !exists(r.first);
    case 'F':
        if (!shared) deleteFile(r.first);
        return shared || !exists(r.first);
    case 'T': deleteFile(r.first); return !exists(r.first);
    case 'A':
        if (shared) deleteFile(r.second);
        else restoreAside(r.first, r.second, later.kind == 'W' && sameText(later.first, r.first));
        return !exists(r.second);
    case 'K': removeEmptyKey(r.first); return !keyExists(r.first);
    case 'V': return restoreValue(r);
    default: return true;
    }
}

// The bytes of an open journal file.
int readFileAt(void* context, uint32_t offset, char* buffer, uint32_t size) {
    HANDLE file = static_cast<HANDLE>(context);
    DWORD got = 0;
    return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
           !ReadFile(file, buffer, size, &got, nullptr) || got != size;
}

}  // namespace

int copyContentInPlace(const char* source, const char* target, uint64_t fileTime) {
    HANDLE from = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (from == INVALID_HANDLE_VALUE) return 1;
    SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
    // Write sharing must be granted here too, or the open would fail against a program that
    // already has the file open for writing.
    HANDLE to = CreateFileA(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    int failed = to == INVALID_HANDLE_VALUE;
    // Static to keep 64 KB off the stack, so two threads must not copy at once.
    static char buffer[64 * 1024];
    DWORD got = 0, put = 0;
    while (!failed && ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got)
        failed = !WriteFile(to, buffer, got, &put, nullptr) || put != got;
    // Cuts off the tail when the new content is shorter: 10 KB written over a 50 KB file would
    // otherwise leave 40 KB of the former content behind it.
    if (!failed) failed = !SetEndOfFile(to);
    FILETIME times[3];
    if (!failed && fileTime) {
        times[0].dwLowDateTime = static_cast<DWORD>(fileTime);
        times[0].dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
        times[1] = times[2] = times[0];
    }
    if (!failed && (fileTime || GetFileTime(from, &times[0], &times[1], &times[2])))
        SetFileTime(to, &times[0], &times[1], &times[2]);
    // A failed close counts as a failed copy, which makes restoreAside keep its aside file.
    if (to != INVALID_HANDLE_VALUE && !CloseHandle(to)) failed = 1;
    CloseHandle(from);
    return failed;
}

void undoJournalRecords(JournalIndex* records, const JournalTrust* trust, UndoLeftovers* left) {
    if (left) *left = UndoLeftovers{};
    // Two records of 4.6 KB, this one and the one after it: kept out of the worker's stack.
    static JournalRecord pair[2];
    JournalRecord *r = &pair[0], *later = &pair[1];
    later->kind = 0;
    for (uint32_t i = records->count; i-- > 0;) {
        if (journalRecordAt(records, i, r)) r->kind = 0;  // changed since it was indexed: names nothing
        bool undone = !r->kind || (trust && (!journalRecordTrusted(records, i, *r, *trust) || behindLink(*r, *trust))) ||
                      undoRecord(*r, *later, trust);
        if (!undone && left) {
            // Undone last to first: the record kept is the one made first.
            left->count++;
            copyText(left->first, r->first);
        }
        JournalRecord* swap = later;
        later = r;
        r = swap;
    }
}

// Whether the run that wrote the journal had succeeded: its log, which the journal names
// as that run's, is the one the Uninstall entry vouches for.
static bool runSucceeded(JournalIndex* index, const char* logPath, const char* digest) {
    unsigned char* bytes = nullptr;
    size_t length = 0;
    char hex[SHA256_HEX_CAPACITY];
    if (!logPath || !logPath[0] || !digest || !digest[0] ||
        readLogFileDigest(logPath, &bytes, &length, hex) != LogReadOk)
        return false;
    free(bytes);
    if (!sameText(hex, digest)) return false;
    JournalRecord r;
    for (uint32_t i = index->count; i-- > 0;)
        if (journalRecordAt(index, i, &r) == 0 && (r.kind == 'F' || r.kind == 'W') && sameText(r.first, logPath))
            return true;
    return false;
}

// The set-aside copy aside goes, at the next restart when a running program holds it.
// true when it was scheduled so.
static bool dropAside(const char* aside) {
    deleteFile(aside);
    return exists(aside) && MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

int undoJournalFile(const char* path, const JournalTrust& trust, const char* logPath, const char* digest) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return JournalNone;
    DWORD size = GetFileSize(file, nullptr);
    // A journal names a few lines per installed file; one far beyond that is not ours.
    enum { JOURNAL_FILE_LIMIT = 64 * 1024 * 1024 };
    JournalSource source = {readFileAt, file, static_cast<uint32_t>(size)};
    JournalIndex index;
    bool read = size != INVALID_FILE_SIZE && size <= JOURNAL_FILE_LIMIT && indexJournal(&source, &index) == 0;
    int result = JournalUndone;
    if (read && runSucceeded(&index, logPath, digest)) {
        // Killed while it dropped its set-aside copies: what it left of them goes.
        static JournalRecord r;
        for (uint32_t i = 0; i < index.count; i++)
            if (journalRecordAt(&index, i, &r) == 0 && r.kind == 'A' && journalRecordTrusted(&index, i, r, trust) &&
                !behindLink(r, trust))
                dropAside(r.second);
        result = JournalFinished;
    } else if (read) {
        undoJournalRecords(&index, &trust);
    }
    if (read) freeJournalIndex(&index);
    CloseHandle(file);
    // Only once it is undone: a run killed meanwhile finds it again.
    if (read) deleteFile(path);
    return result;
}

uint32_t dropAsideCopies(const char* text, size_t length) {
    uint32_t scheduled = 0;
    JournalRecord record;
    for (size_t pos = 0; nextJournalRecord(text, length, &pos, &record) == 0;)
        if (record.kind == 'A' && dropAside(record.second)) scheduled++;
    return scheduled;
}
