// What an install that was killed leaves for the uninstaller: its run journal beside
// the log, and, when it was killed after registering but before writing its log, an
// Uninstall entry whose log does not exist.
#pragma once
#include "uninstall/removal_plan.h"

// Undoes a journal left in the log's folder. When the log itself does not exist, also
// removes the Uninstall entry that names it. 1 when the log does not exist and
// something was removed, so there is nothing more to do; else 0.
int removeRunLeftovers(const RemovalContext& context);
