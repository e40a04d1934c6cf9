// Shell shortcuts (.lnk) for the entries of the link stage.
#pragma once
#include <stdint.h>

// Makes a shortcut for every entry of the link stage named by the control stage's
// "?MakeLinks"; bar 3 advances to base + i + 1 of total after the i-th. -3 done (also
// without a link stage), -4 aborted, -5 a shortcut failed.
int32_t makeLinks(uint32_t base, uint32_t total);

// The number of entries in the link stage (0 without one): the steps makeLinks takes.
uint32_t linkStageCount();

// One link entry ("^PROG\..." below groupFolder, "^DESK\..." below desktopFolder; value
// "Relative\Target [arguments]", or "\"Relative\Target\" [arguments]" for a target
// with blanks). 0 or 1.
int makeLinkFromEntry(int32_t index);

// Saves a shortcut at shortcutPath to target with arguments, show command SW_SHOW.
// Creates the shortcut's folder first. 0 or 1; "WL" "f" is recorded only for a
// shortcut that was saved (unless NoLog).
int createShortcut(const char* shortcutPath, const char* target, const char* arguments,
                   uint32_t flags);
