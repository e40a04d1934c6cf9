// What the uninstaller will undo, decided from an install log alone: the action
// records in reverse order, filtered by the trust rules. A log lies in a folder that
// ordinary users may be able to write, so it is trusted only this far:
// - files, shortcuts and folders only below the log's folder and the Start-menu and
//   desktop folders, shortcuts only as .lnk files;
// - registry values only at or below keys the log records as created ("CK" "c");
// - the product's registration keys (product key, App Paths key, uninstall key), the
//   folders at or below the log's folder, and a Start-menu folder that holds one of
//   the log's shortcuts belong to the product whatever their detail says, so a second
//   install over the first still uninstalls cleanly.
// Records that would change something but fall outside these rules are left alone
// and listed for the report.
#pragma once
#include <stdint.h>
#include "install/log_records.h"

enum { PLAN_PATH_CAPACITY = 256 };

enum RemovalAction {
    RemoveFile,      // a written file; path
    RemoveShortcut,  // a .lnk file; path
    RemoveFolder,    // when empty; path
    RemoveValue,     // path = key path, valueName ("" for the default value)
    RemoveKey,       // when it has no values and no subkeys; path
    RemoveLog,       // the install log itself; path
};

struct RemovalStep {
    int action;
    char path[PLAN_PATH_CAPACITY];
    char valueName[PLAN_PATH_CAPACITY];
    // Files and folders: the length of the trusted folder that path lies in. The folders
    // between it and the target must not be links, or the path leads elsewhere.
    uint32_t trustedLength;
};

enum LeftAloneReason {
    LeftOutsideFolders,  // a file or folder outside the trusted folders
    LeftNotShortcut,     // a shortcut record that does not name a .lnk file
    LeftKeyNotCreated,   // a value whose key the install did not create
    LeftBadPath,         // a path that is not a plain full path or key path
    LeftUnknownRecord,   // a kind or detail this uninstaller does not know
    LeftUninstaller,     // names the uninstaller program itself
    LeftThroughLink,     // found on the machine: a folder on the way is a link
};

struct LeftAloneRecord {
    int reason;
    LogRecord record;
};

struct RemovalPlan {
    RemovalStep* steps;  // in the order to carry them out
    uint32_t stepCount;
    uint32_t stepCapacity;
    LeftAloneRecord* leftAlone;
    uint32_t leftAloneCount;
    uint32_t leftAloneCapacity;
};

// Where the uninstaller may act, found on the machine it runs on.
struct RemovalContext {
    char logPath[PLAN_PATH_CAPACITY];  // full path of the install log
    char programsFolders[2][PLAN_PATH_CAPACITY];  // Start menu, per user and all users; "" unused
    char desktopFolders[2][PLAN_PATH_CAPACITY];   // the same for the desktop
    char selfPath[PLAN_PATH_CAPACITY];  // the uninstaller program; "" when unknown
};

// 0, or 1 when memory ran out (plan then empty). log must have parsed.
int planRemoval(const LogRecords& log, const RemovalContext& context, RemovalPlan* plan);
void freeRemovalPlan(RemovalPlan* plan);

const char* leftAloneText(int reason);
