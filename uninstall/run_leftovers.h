// What an install that was killed leaves for the uninstaller: its run journal beside
// the log, and, when it was killed after registering but before writing its log, an
// Uninstall entry whose log does not exist.
#pragma once
#include "uninstall/removal_plan.h"

enum LeftoversResult {
    LeftoversNone = 0,  // nothing more to do here: go on with the log
    LeftoversRemoved,   // a journal was undone and the log does not exist: all done
    LeftoversBusy,      // a setup that is running holds the journal
};

// Undoes a journal left in the log's folder. When the log itself does not exist, also
// removes the Uninstall entry that names it: the journal shows that its install never
// finished.
int removeRunLeftovers(const RemovalContext& context);
