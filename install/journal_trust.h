// How far a run journal found on disk is trusted. The journal lies in the
// installation folder, which ordinary users may be able to write, so a journal left
// by a killed run is undone only where that run could have made things: files and
// folders below the journal's own folder, shortcuts and folders in the Start-menu and
// desktop folders, and the uninstaller's place in the Windows folder; registry values
// only in keys that the same journal records as created, and only by deleting them.
// Keys are only ever removed when empty. Free of Windows.
#pragma once
#include <stdint.h>
#include "install/journal_records.h"

struct JournalTrust {
    char journalFolder[JOURNAL_PATH_CAPACITY];       // the folder holding the journal
    char programsFolders[2][JOURNAL_PATH_CAPACITY];  // Start menu, per user and all users
    char desktopFolders[2][JOURNAL_PATH_CAPACITY];
    char uninstallerPath[JOURNAL_PATH_CAPACITY];     // "<Windows folder>\JOV_UI.EXE"
};

// 1 when record index of journal may be undone under trust.
int journalRecordTrusted(const JournalRecords& journal, uint32_t index, const JournalTrust& trust);
