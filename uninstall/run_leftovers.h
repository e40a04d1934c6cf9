// What an install that was killed leaves for the uninstaller: its run journal in the
// Windows folder, named after the Uninstall entry that names the log, and, when it was
// killed after registering but before writing its log, that entry with no log.
#pragma once
#include "uninstall/removal_plan.h"

enum LeftoversResult {
    LeftoversNone = 0,  // nothing more to do here: go on with the log
    LeftoversRemoved,   // a journal was undone and the log does not exist: all done
    LeftoversBusy,      // a setup that is running holds the journal
};

// Undoes the journal of the Uninstall entry that names the log, within the log's folder
// and the product's keys as that entry names them. When the log itself does not exist,
// also removes the entry: the journal shows that its install never finished.
int removeRunLeftovers(const RemovalContext& context);
