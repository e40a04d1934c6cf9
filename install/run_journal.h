// The journal of one installation run: every folder, file, temporary file, set-aside
// file, key and value is named in it before it is made, in memory for the rollback of
// a failed or aborted run, and in a file in the Windows folder named after the
// product's Uninstall key (runJournalPath) for a run that is killed: the next install
// or uninstall undoes what it names.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "install/install_log.h"
#include "common/run_lock.h"
#include "install/journal_records.h"
#include "install/journal_undo.h"
#include "install/journal_trust.h"

enum { MADE_FOLDERS_KEPT = 16, RUN_TYPE_SCOPES = 24 };

struct RunJournal {
    InstallLog text;     // this run's lines
    uint32_t written;    // bytes of text already in the file
    uint32_t lastLine;   // where the last line added begins
    HANDLE file;         // null until the installation folder exists
    // The folders this run created, the latest MADE_FOLDERS_KEPT of them.
    char madeFolders[MADE_FOLDERS_KEPT][JOURNAL_PATH_CAPACITY];
    uint32_t madeCount;
    // The file-type keys the product script writes (declareTypeKey).
    JournalKeyScope typeScopes[RUN_TYPE_SCOPES];
    uint32_t typeScopeCount;
};

// Where this setup's runs make things: its installation folder, the Start-menu and
// desktop folders, the uninstaller's place and the product's keys.
void trustOfSetup(JournalTrust* trust);

// Names a key below HKEY_CLASSES_ROOT that the product script writes its file types
// into, with the base above which the run never creates a level ("HKCR" for a class
// of its own). Called at start-up: a journal a killed run left is trusted within these
// keys besides the product's own. 0, or 1 when they are full or no such keys.
int declareTypeKey(const char* base, const char* key);

// Takes the machine-wide lock of what every product shares (SHARED_RUN_LOCK_NAME),
// waiting up to a minute while another setup holds it, less when the run is aborted.
// RunLockTaken, RunLockBusy or RunLockFailed.
int waitForSharedLock(RunLock* lock);

// Starts this run's journal, after undoing the one that a killed run of the same
// product left: under the shared lock, which the uninstaller in the Windows folder
// needs; without it, that file is left as it stands. 0, or 1 when memory ran out.
int startRunJournal();

// Names what is about to be made (journal_records.h gives the kinds). 0, or 1 when
// it could not be recorded: the caller must then not make it.
int journalNote(char kind, const char* first, const char* second = nullptr);
// A value as it is before it is set: what RegQueryValueExA answered for it into a
// buffer of JOURNAL_OLD_DATA_LIMIT bytes.
struct ValueBefore {
    LONG queried;  // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA (too large to keep)...
    DWORD type, size;
    unsigned char data[JOURNAL_OLD_DATA_LIMIT];
};
// Names a value of keyPath about to be set, with its present data. 0 or 1 as above;
// 1 also for data that could not be read or kept.
int journalValueBefore(const char* keyPath, const char* name, const ValueBefore& before);
// What the last note named was not made after all (a new file whose name another
// program took first): the note goes from the text and from the file, so that no undo
// removes what is not this run's.
void journalDropLast();

// Remembers a folder (no trailing backslash) this run has just created.
void rememberMadeFolder(const char* folder);
// Whether the first length characters of path are a folder this run created (among the
// latest it remembers): a file in it can only be there if this run or another program
// put it there meanwhile.
bool madeByThisRun(const char* path, size_t length);

// The run failed or was aborted: everything it made is undone and the journal goes;
// left, when given, receives what could not be undone.
void rollbackRun(UndoLeftovers* left = nullptr);
// The run succeeded: the set-aside old files go. How many of those files go only when
// Windows restarts (in use by a running program). The journal file stays until
// endRunJournal: the next run finishes what a run killed before then left.
uint32_t commitRun();
void endRunJournal();
