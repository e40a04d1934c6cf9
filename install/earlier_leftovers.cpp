#include "install/earlier_leftovers.h"
#include "install/file_in_use.h"
#include "install/file_write.h"
#include "install/path_rules.h"
#include "install/run_journal.h"
#include "install/registry_paths.h"
#include "install/engine_flags.h"
#include "app/setup_state.h"
#include "common/ascii_case.h"
#include "common/fixed_text.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The aside files made here, sorted once they are all made.
struct Asides {
    char (*paths)[MAX_PATH];
    uint32_t count;
};

int byFoldedPath(const void* a, const void* b) {
    return compareIgnoringCase(static_cast<const char*>(a), static_cast<const char*>(b));
}

// Calls visit(path, found) for each entry of folder, path null when it would not fit
// in MAX_PATH, until visit answers false. false when folder cannot be listed or visit
// stopped the walk.
template <typename Visit> bool visitEntries(const char* folder, Visit visit) {
    char pattern[MAX_PATH], path[MAX_PATH];
    if (snprintf(pattern, sizeof pattern, "%s\\*", folder) >= static_cast<int>(sizeof pattern)) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool going = true;
    do {
        if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
        bool fits = snprintf(path, sizeof path, "%s\\%s", folder, found.cFileName) < static_cast<int>(sizeof path);
        going = visit(fits ? path : nullptr, found);
    } while (going && FindNextFileA(search, &found));
    FindClose(search);
    return going;
}

// Whether folder holds nothing but asides of this run and folders already found to
// be emptied (deeper ones are looked at first).
bool holdsOnlyWhatGoes(const char* folder, const Asides& asides, const EarlierInstall& earlier) {
    return visitEntries(folder, [&](const char* path, const WIN32_FIND_DATAA& found) {
        if (!path) return false;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return asides.count && bsearch(path, asides.paths, asides.count, MAX_PATH, byFoldedPath);
        for (uint32_t i = 0; i < earlier.emptiedCount; i++)
            if (sameText(earlier.log.records[earlier.emptiedFolders[i]].value, path)) return true;
        return false;
    });
}

void noteFailure(char (&failure)[EARLIER_TEXT_CAPACITY], const char* what, const char* path) {
    snprintf(failure, sizeof failure, "%s %s", what, path);
}

}  // namespace

void loadEarlierInstall(EarlierInstall* earlier) {
    *earlier = EarlierInstall{};
    // A move to another folder that did not finish names the copy it moved from: that is
    // the earlier installation, whatever the entry's own values say by now.
    for (int pass = 0; pass < 2; pass++) {
        LogRecords log;
        if (readInstalledEntry(setup.productName, &earlier->entry, pass == 0)) continue;
        if (loadEarlierLog(earlier->entry.logPath, setup.productName, earlier->entry.digest, &log) == 0) {
            earlier->log = log;
            break;
        }
    }
    earlier->sameFolder = sameText(earlier->entry.folder, setup.installFolder) != 0;
}

// The product's Uninstall entry and one of its values as a value path.
static int entryValuePath(char (&path)[MAX_PATH], const char* name) {
    return copyText(path, "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") ||
           appendText(path, setup.productName) || appendText(path, "\\") || appendText(path, name);
}

int noteEarlierMove(const EarlierInstall& earlier) {
    if (!earlier.log.count || earlier.sameFolder) return 0;
    char path[MAX_PATH], command[MAX_PATH];
    return copyText(command, "\"") || appendText(command, earlier.entry.logPath) || appendText(command, "\"") ||
           entryValuePath(path, EARLIER_LOCATION_VALUE) || setKeyValue(path, earlier.entry.folder, NoLog) ||
           entryValuePath(path, EARLIER_COMMAND_VALUE) || setKeyValue(path, command, NoLog);
}

bool removeEmptyFolders(const char* folder) {
    bool empty = true;
    bool listed = visitEntries(folder, [&](const char* path, const WIN32_FIND_DATAA& found) {
        bool folderHere = path && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                          !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (!folderHere || !removeEmptyFolders(path)) empty = false;
        return true;
    });
    return listed && empty && RemoveDirectoryA(folder);
}

void forgetEarlierMove() {
    char path[MAX_PATH];
    if (entryValuePath(path, "") != 0) return;
    path[strlen(path) - 1] = '\0';
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path + 5, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, EARLIER_LOCATION_VALUE);
    RegDeleteValueA(key, EARLIER_COMMAND_VALUE);
    RegCloseKey(key);
}

void freeEarlierInstall(EarlierInstall* earlier) {
    if (earlier->log.records) freeLogRecords(&earlier->log);
    free(earlier->emptiedFolders);
    *earlier = EarlierInstall{};
}

int setAsideEarlierLeftovers(EarlierInstall* earlier, char (&failure)[EARLIER_TEXT_CAPACITY]) {
    failure[0] = '\0';
    const LogRecords& log = earlier->log;
    if (!log.count) return 0;
    LogRecords mine = {};
    OurRecords ours = {};
    Asides asides = {};
    InstallLog carried;
    emptyInstallLog(&carried);
    int failed = parseLogText(setup.installLog.text, setup.installLog.length, &mine, nullptr) != LogReadOk ||
                 collectOurRecords(mine, &ours) || createInstallLog(&carried, INSTALL_LOG_INITIAL_CAPACITY);
    // One more aside for another folder's log; the emptied folders are among the log's.
    asides.paths = failed ? nullptr : static_cast<char (*)[MAX_PATH]>(malloc((log.count + 1) * sizeof *asides.paths));
    earlier->emptiedFolders = failed ? nullptr : static_cast<uint32_t*>(malloc(log.count * sizeof(uint32_t)));
    if (failed || !asides.paths || !earlier->emptiedFolders) {
        copyText(failure, "out of memory");
        failed = 1;
    }
    JournalTrust trust;
    trustOfSetup(&trust);
    EarlierPlaces places = {earlier->entry.folder,
                            {trust.programsFolders[0], trust.programsFolders[1], trust.desktopFolders[0],
                             trust.desktopFolders[1]},
                            earlier->sameFolder};
    // Files and shortcuts first, so that the folders can be judged by what stays in them.
    int* fates = failed ? nullptr : static_cast<int*>(malloc(log.count * sizeof(int)));
    if (!failed && !fates) {
        copyText(failure, "out of memory");
        failed = 1;
    }
    for (uint32_t i = LOG_HEADER_RECORDS; !failed && i < log.count; i++) {
        const LogRecord& r = log.records[i];
        fates[i] = earlierFate(r, places, ours);
        if (fates[i] != EarlierFileGoes || !exists(r.value)) continue;
        bool held = heldByAnotherProgram(r.value);
        if (setAsideGoing(r.value, asides.paths[asides.count]) == 0) {
            // A running image, renamed, goes at the restart. In the product's folder an
            // uninstall before then removes it too, and its folder stays the product's;
            // elsewhere its folders go with it at the restart (removeEmptiedFolders).
            if (held && earlier->sameFolder)
                failed = addRecord(&setup.installLog, "WF", asides.paths[asides.count], "t");
            else
                asides.count++;
        } else if (earlier->sameFolder) {
            fates[i] = EarlierCarried;  // still there: the uninstaller removes it later
        } else {
            noteFailure(failure, "a file of the earlier installation cannot be removed:", r.value);
            failed = 1;
        }
    }
    // Another folder's log goes with its copy.
    if (!failed && !earlier->sameFolder && exists(earlier->entry.logPath)) {
        if (setAsideGoing(earlier->entry.logPath, asides.paths[asides.count]) == 0) {
            asides.count++;
        } else {
            noteFailure(failure, "the earlier installation's log cannot be removed:", earlier->entry.logPath);
            failed = 1;
        }
    }
    if (!failed) qsort(asides.paths, asides.count, MAX_PATH, byFoldedPath);
    // Deeper folders come later in the log: looked at from the end.
    for (uint32_t i = log.count; !failed && i-- > LOG_HEADER_RECORDS;) {
        const LogRecord& r = log.records[i];
        if (fates[i] != EarlierFolderGoes || !exists(r.value)) continue;
        if (holdsOnlyWhatGoes(r.value, asides, *earlier))
            earlier->emptiedFolders[earlier->emptiedCount++] = i;
        else if (earlier->sameFolder)
            fates[i] = EarlierCarried;  // it holds what is not the product's
    }
    for (uint32_t i = LOG_HEADER_RECORDS; !failed && i < log.count; i++) {
        const LogRecord& r = log.records[i];
        if (fates[i] == EarlierCarried) failed = addRecord(&carried, r.kind, r.value, r.hasDetail ? r.detail : nullptr);
    }
    if (!failed && insertAfterHeader(&setup.installLog, carried)) failed = 1;
    if (failed && !failure[0]) copyText(failure, "out of memory");
    free(fates);
    free(asides.paths);
    discardInstallLog(&carried);
    freeOurRecords(&ours);
    if (mine.records) freeLogRecords(&mine);
    return failed;
}

void removeEmptiedFolders(const EarlierInstall& earlier) {
    // Deepest first. One that still holds an old image in use goes after it at the restart.
    for (uint32_t i = 0; i < earlier.emptiedCount; i++) {
        const char* folder = earlier.log.records[earlier.emptiedFolders[i]].value;
        if (!RemoveDirectoryA(folder) && GetLastError() == ERROR_DIR_NOT_EMPTY)
            MoveFileExA(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
}
