// What the uninstaller will undo, decided from an install log whose digest its
// uninstall entry confirmed: the action records in reverse order, within these rules:
// - files only below the installation folder (the first folder the log records);
//   in the Start-menu and desktop folders only .lnk files;
// - folders at or below the installation folder, and in the Start-menu folders those
//   the install created or that hold one of the log's shortcuts, each when empty;
// - registry values only at or below keys the log records as created ("CK" "c"), and
//   below HKEY_CLASSES_ROOT those the log records as created in a key that was there;
// - the product's registration keys (product key, App Paths key, the uninstall entry
//   that vouched for the log) belong to the product whatever their detail says, so a
//   second install over the first still uninstalls cleanly;
// - the log's digest value goes last, with the uninstall entry after it.
// Records that would change something but fall outside these rules are left alone
// and listed for the report. Planning takes O(n log n) in the number of records.
#pragma once
#include <stdint.h>
#include "install/log_records.h"

enum { PLAN_PATH_CAPACITY = 256 };

enum RemovalAction {
    RemoveFile,      // a written file
    RemoveShortcut,  // a .lnk file
    RemoveFolder,    // when empty
    RemoveValue,     // the value valueName ("" for the default value) of the key
    RemoveKey,       // when it has no values and no subkeys
    RemoveLog,       // the install log itself
};

// A step points into the log's records and the context it was planned from, which
// must outlive the plan: a step costs a few bytes whatever the length of its path.
struct RemovalStep {
    int action;
    const char* path;       // its first pathLength bytes are the file, folder or key path
    uint32_t pathLength;
    const char* valueName;  // "" unless a value
};

// The first folder the log records, created or found: where the product was installed;
// "" when it records none that can be (a drive root never is).
void logInstallFolder(const LogRecords& log, char (&folder)[PLAN_PATH_CAPACITY]);

// The step's file, folder or key path as a text of its own.
void stepPath(const RemovalStep& step, char (&out)[PLAN_PATH_CAPACITY]);
// Orders steps by their paths ignoring ASCII case and one trailing backslash: 0 when
// both name the same place.
int compareStepPaths(const RemovalStep& a, const RemovalStep& b);

enum LeftAloneReason {
    LeftOutsideFolders,  // a file or folder outside the trusted folders
    LeftNotShortcut,     // a shortcut record that does not name a .lnk file
    LeftKeyNotCreated,   // a value whose key the install did not create
    LeftBadPath,         // a path that is not a plain full path or key path
    LeftUnknownRecord,   // a kind or detail this uninstaller does not know
    LeftUninstaller,     // names the uninstaller program itself
    LeftThroughLink,     // found on the machine: a link on the way or at the end
    LeftElsewhere,       // found on the machine: the path leads to another place
};

struct LeftAloneRecord {
    int reason;
    const LogRecord* record;  // in the log the plan was made from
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
    char uninstallKey[PLAN_PATH_CAPACITY];  // the entry that vouched for the log; "" none
};

// 0, or 1 when memory ran out (plan then empty). log must have parsed; the plan points
// into log and context.
int planRemoval(const LogRecords& log, const RemovalContext& context, RemovalPlan* plan);
void freeRemovalPlan(RemovalPlan* plan);

const char* leftAloneText(int reason);
