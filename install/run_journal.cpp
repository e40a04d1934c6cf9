#include "install/run_journal.h"
#include "install/journal_undo.h"
#include "app/setup_state.h"
#include "common/fixed_text.h"
#include "install/registry_roots.h"
#include "install/installed_entry.h"
#include "install/earlier_leftovers.h"
#include <shlobj.h>
#include <string.h>

namespace {

// The Uninstall entry is named after the product (registerProduct), and so is the journal.
int journalPath(char (&path)[JOURNAL_PATH_CAPACITY]) {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    return n == 0 || n >= sizeof windows || runJournalPath(path, windows, setup.productName);
}

void shellFolder(int csidl, char (&out)[JOURNAL_PATH_CAPACITY]) {
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) || copyText(out, path)) out[0] = '\0';
}

}  // namespace

void trustOfSetup(JournalTrust* trust) {
    *trust = JournalTrust{};
    copyText(trust->journalFolder, setup.installFolder);
    size_t n = strlen(trust->journalFolder);
    if (n > 3 && trust->journalFolder[n - 1] == '\\') trust->journalFolder[n - 1] = '\0';
    shellFolder(CSIDL_PROGRAMS, trust->programsFolders[0]);
    shellFolder(CSIDL_COMMON_PROGRAMS, trust->programsFolders[1]);
    shellFolder(CSIDL_DESKTOPDIRECTORY, trust->desktopFolders[0]);
    shellFolder(CSIDL_COMMON_DESKTOPDIRECTORY, trust->desktopFolders[1]);
    char windows[MAX_PATH];
    UINT w = GetWindowsDirectoryA(windows, sizeof windows);
    if (w && w < sizeof windows &&
        (copyText(trust->uninstallerPath, windows) ||
         (windows[w - 1] != '\\' && appendText(trust->uninstallerPath, "\\")) ||
         appendText(trust->uninstallerPath, "JOV_UI.EXE")))
        trust->uninstallerPath[0] = '\0';
    InstalledEntry moving;
    if (readInstalledEntry(setup.productName, &moving, true) == 0 && !copyText(trust->earlierFolder, moving.folder)) {
        size_t e = strlen(trust->earlierFolder);
        if (e > 3 && trust->earlierFolder[e - 1] == '\\') trust->earlierFolder[e - 1] = '\0';
    } else {
        trust->earlierFolder[0] = '\0';
    }
    // A key that does not fit is one this run cannot make either.
    addProductKeyScopes(trust, setup.companyName, setup.productName, setup.mainExe, setup.productName);
    const RunJournal& j = setup.runJournal;
    for (uint32_t i = 0; i < j.typeScopeCount && trust->keyScopeCount < JOURNAL_KEY_SCOPES; i++)
        trust->keyScopes[trust->keyScopeCount++] = j.typeScopes[i];
}

namespace {

bool writeAll(HANDLE file, const char* bytes, uint32_t size) {
    DWORD put = 0;
    return !size || (WriteFile(file, bytes, size, &put, nullptr) && put == size);
}

// The file opens with the first line written.
int writePending(RunJournal& j) {
    if (!j.file) {
        char path[JOURNAL_PATH_CAPACITY];
        if (journalPath(path)) return 1;
        HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        j.file = file;
    }
    if (!writeAll(j.file, j.text.text + j.written, j.text.length - j.written)) return 1;
    j.written = j.text.length;
    return 0;
}

void closeAndDelete(RunJournal& j) {
    if (j.file) {
        CloseHandle(j.file);
        char path[JOURNAL_PATH_CAPACITY];
        if (!journalPath(path)) DeleteFileA(path);
    }
    j.file = nullptr;
}

// A successful run's journal file stays until endRunJournal: a run killed while it drops
// its set-aside copies leaves the next one a journal to finish.
uint32_t finish(RunJournal& j, bool succeeded, UndoLeftovers* left) {
    if (!succeeded) closeAndDelete(j);
    JournalSource source = journalTextSource(j.text.text, j.text.length);
    JournalIndex records;
    uint32_t scheduled = 0;
    if (succeeded) {
        if (j.text.text) scheduled = dropAsideCopies(j.text.text, j.text.length);
    } else if (j.text.text && indexJournal(&source, &records) == 0) {
        undoJournalRecords(&records, nullptr, left);
        freeJournalIndex(&records);
    } else if (j.text.text && j.text.length) {
        left->count = 1;  // out of memory: nothing could be undone
        left->first[0] = '\0';
    }
    discardInstallLog(&j.text);
    j.written = 0;
    j.lastLine = 0;
    j.madeCount = 0;
    return scheduled;
}

// Adds line to the text and the file; on failure neither keeps it, so that what was
// never on disk is never undone as if it had been made.
int addLine(RunJournal& j, const char* line) {
    // Where the new line begins: it becomes lastLine on success and the length to cut back to on
    // failure.
    uint32_t before = j.text.length;
    if (appendText(&j.text, line)) return 1;
    if (writePending(j) == 0) {
        j.lastLine = before;
        return 0;
    }
    j.text.length = before;
    j.text.text[before] = '\0';
    return 1;
}

}  // namespace

int waitForSharedLock(RunLock* lock) {
    enum { WAIT_MS = 60000, POLL_MS = 100 };
    int taken = RunLockBusy;
    for (int waited = 0; waited < WAIT_MS && taken == RunLockBusy && !setup.abortRequested; waited += POLL_MS)
        taken = takeRunLock(lock, SHARED_RUN_LOCK_NAME, POLL_MS);
    return taken;
}

int startRunJournal() {
    RunJournal& j = setup.runJournal;
    j.file = nullptr;
    j.written = 0;
    j.lastLine = 0;
    j.madeCount = 0;
    char path[JOURNAL_PATH_CAPACITY];
    if (!journalPath(path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        static JournalTrust trust;
        trustOfSetup(&trust);
        RunLock shared = {nullptr};
        if (waitForSharedLock(&shared) != RunLockTaken) trust.uninstallerPath[0] = '\0';
        InstalledEntry entry;
        bool registered = readInstalledEntry(setup.productName, &entry) == 0;
        if (undoJournalFile(path, trust, registered ? entry.logPath : nullptr, registered ? entry.digest : nullptr) ==
            JournalFinished) {
            // It had moved the product: what it left of the earlier folder goes too.
            if (trust.earlierFolder[0]) removeEmptyFolders(trust.earlierFolder);
            forgetEarlierMove();
        }
        releaseRunLock(&shared);
    }
    return createInstallLog(&j.text, INSTALL_LOG_INITIAL_CAPACITY);
}

int journalNote(char kind, const char* first, const char* second) {
    RunJournal& j = setup.runJournal;
    if (!j.text.text) return 0;  // no run is journaled (a caller outside the worker)
    // The buffer is static, so two threads must not make notes at the same time.
    static char line[JOURNAL_LINE_CAPACITY];
    return formatJournalLine(line, kind, first, second, nullptr) || addLine(j, line);
}

int journalValueBefore(const char* keyPath, const char* name, const ValueBefore& before) {
    RunJournal& j = setup.runJournal;
    if (!j.text.text) return 0;
    static char old[JOURNAL_OLD_CAPACITY];
    static char line[JOURNAL_LINE_CAPACITY];
    // Data that was too large or unreadable could not be put back by an undo, so the note fails
    // and writeValue leaves the value unset.
    if (before.queried != ERROR_SUCCESS && before.queried != ERROR_FILE_NOT_FOUND) return 1;
    return formatOldValue(old, before.queried == ERROR_SUCCESS, before.type, before.data, before.size) ||
           formatJournalLine(line, 'V', keyPath, name ? name : "", old) || addLine(j, line);
}

void journalDropLast() {
    RunJournal& j = setup.runJournal;
    // If the last line spans bytes 40 to 95, the first call cuts the text to 40. A second call
    // then finds lastLine equal to the length and does nothing, so no earlier line is lost.
    if (!j.text.text || j.lastLine >= j.text.length) return;
    j.text.length = j.lastLine;
    j.text.text[j.lastLine] = '\0';
    // The line never reached the file, so there is nothing to cut there.
    if (j.written <= j.lastLine) return;
    // Should the file keep the line after all, the lines after it still follow it there;
    // only an undo of the file (a killed run) then finds that name, as when a run is
    // killed between a note and the create.
    if (SetFilePointer(j.file, static_cast<LONG>(j.lastLine), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !SetEndOfFile(j.file))
        SetFilePointer(j.file, 0, nullptr, FILE_END);
    j.written = j.lastLine;
}

int declareTypeKey(const char* base, const char* key) {
    RunJournal& j = setup.runJournal;
    if (j.typeScopeCount >= RUN_TYPE_SCOPES || strncmp(key, "HKCR\\", ROOT_PREFIX_LENGTH) ||
        makeKeyScope(&j.typeScopes[j.typeScopeCount], base, key))
        return 1;
    j.typeScopeCount++;
    return 0;
}

void rememberMadeFolder(const char* folder) {
    RunJournal& j = setup.runJournal;
    if (strlen(folder) >= JOURNAL_PATH_CAPACITY) return;
    // The array is used as a ring: with 16 slots, the seventeenth folder goes to 16 % 16 = 0 and
    // replaces the oldest.
    copyText(j.madeFolders[j.madeCount % MADE_FOLDERS_KEPT], folder);
    j.madeCount++;
}

bool madeByThisRun(const char* path, size_t length) {
    const RunJournal& j = setup.runJournal;
    uint32_t kept = j.madeCount < MADE_FOLDERS_KEPT ? j.madeCount : uint32_t{MADE_FOLDERS_KEPT};
    for (uint32_t i = 0; i < kept; i++) {
        const char* folder = j.madeFolders[i];
        // The terminator test rejects longer names: for "C:\App\Bin\x.dll" with length 10,
        // "C:\App\Bin" matches and "C:\App\Bin2" does not. Case counts, so a path spelled
        // differently gives false.
        if (strncmp(folder, path, length) == 0 && folder[length] == '\0') return true;
    }
    return false;
}

void rollbackRun(UndoLeftovers* left) {
    UndoLeftovers ignored;
    finish(setup.runJournal, false, left ? left : &ignored);
}
uint32_t commitRun() { return finish(setup.runJournal, true, nullptr); }
void endRunJournal() { closeAndDelete(setup.runJournal); }
