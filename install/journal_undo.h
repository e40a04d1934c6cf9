// Undoing what an installation run made, from its journal: in reverse order, files
// and folders removed, set-aside files put back, keys removed when empty, values
// deleted or given their old data back. Used by the setup (its own failed run, or a
// run that was killed before it) and by the uninstaller (a killed run's leftovers).
#pragma once
#include "install/journal_records.h"
#include "install/journal_trust.h"
#include <stdint.h>

// What an undo could not take back: a file or folder still there (held, or holding
// what another program put into it), a key still there, a value not restored.
struct UndoLeftovers {
    uint32_t count;
    char first[JOURNAL_PATH_CAPACITY];  // what the earliest of those records names
};

// Undoes the records of a journal, from the last to the first; with trust null every
// record is the caller's own, else only the records trust allows. left, when given,
// receives what stays.
void undoJournalRecords(JournalIndex* records, const JournalTrust* trust, UndoLeftovers* left = nullptr);

enum JournalFileResult {
    JournalNone = 0,  // no journal was there
    JournalUndone,    // its run had not finished: undone as far as trust allows
    JournalFinished,  // its run had succeeded (its log, logPath, has the vouched digest):
                      // the set-aside copies it left went
};
// Reads the journal file at path a piece at a time, undoes or finishes it under trust
// and then deletes it. logPath and digest: the log and the digest (hex) the product's
// Uninstall entry names, null when there is none.
int undoJournalFile(const char* path, const JournalTrust& trust, const char* logPath, const char* digest);

// After a successful run: the old contents set aside for a rollback, as the journal's
// text names them, are dropped. One that cannot be deleted now (a running program's
// old image) is deleted when Windows restarts: how many were scheduled so.
uint32_t dropAsideCopies(const char* text, size_t length);

// Writes the content of source into target in place, for a target that another
// program holds open with write sharing but not delete sharing; the times become
// fileTime, or source's when it is 0. 0 or 1.
int copyContentInPlace(const char* source, const char* target, uint64_t fileTime);
