// How far a run journal found on disk is trusted. The journal lies in the Windows
// folder, which only administrators can write; as a second wall, a journal left by a
// killed run is undone only where a run of this product could have made things: files
// and folders below the product's folder, shortcuts and folders in the Start-menu and
// desktop folders, the uninstaller's place in the Windows folder, and files set aside in
// the folder of an earlier installation that a run moved elsewhere; registry keys
// only within the product's own keys, and values there only in keys that the same
// journal records as created, and only by deleting them. Keys are only ever removed
// when empty. Free of Windows.
#pragma once
#include <stdint.h>
#include "install/journal_records.h"

enum { JOURNAL_KEY_SCOPES = 32 };

// A registry key that the product's run writes, with everything below it. The levels
// between its base and the key (the base excluded) are those the run may have had to
// create on the way there: trusted as keys to remove when empty, never for values.
struct JournalKeyScope {
    char key[JOURNAL_PATH_CAPACITY];
    uint32_t baseLength;  // the first baseLength characters of key are the base
};

struct JournalTrust {
    char journalFolder[JOURNAL_PATH_CAPACITY];       // the product's folder
    // The folder of the product's earlier installation, while a run moves it elsewhere:
    // trusted only for files set aside there (A), which the run makes nowhere else in it.
    char earlierFolder[JOURNAL_PATH_CAPACITY];
    char programsFolders[2][JOURNAL_PATH_CAPACITY];  // Start menu, per user and all users
    char desktopFolders[2][JOURNAL_PATH_CAPACITY];
    char uninstallerPath[JOURNAL_PATH_CAPACITY];     // "<Windows folder>\JOV_UI.EXE"
    JournalKeyScope keyScopes[JOURNAL_KEY_SCOPES];
    uint32_t keyScopeCount;
};

// Fills scope with key, which lies below base (a plain key path, or a root alone such
// as "HKCR"). 0, or 1 when they are not such paths.
int makeKeyScope(JournalKeyScope* scope, const char* base, const char* key);
// The same, added to the trusted keys; 1 also when the scopes are full.
int addKeyScope(JournalTrust* trust, const char* base, const char* key);

// The product's own keys: "HKLM\Software\<company>\<product>", the App Paths key of
// mainExe's file name and the Uninstall entry uninstallKeyName. An empty text adds
// nothing. 0, or 1 when one of them cannot be added.
int addProductKeyScopes(JournalTrust* trust, const char* company, const char* product, const char* mainExe,
                        const char* uninstallKeyName);

// 1 when r, record index of journal, may be undone under trust.
int journalRecordTrusted(JournalIndex* journal, uint32_t index, const JournalRecord& r, const JournalTrust& trust);
