// The rule every entry name keeps, so that an entry names a place inside the
// installation folder (or the Start menu group, or the desktop) and nowhere else.
#pragma once

// Null when name is acceptable; otherwise what is wrong with it, as a short text.
// Refused: empty, longer than 255 bytes, absolute ("\..."), a drive letter ("C:"),
// a ".." component, a "/".
const char* entryNameFault(const char* name);
