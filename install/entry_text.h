// Texts and numbers the engine reads from archive entries.
#pragma once
#include <stdint.h>

enum { ENTRY_TEXT_CAPACITY = 256 };

// Copies the entry's content up to its first NUL into text. 0 on success; 1 when the
// entry cannot be read or its text does not fit, leaving text empty.
int readEntryText(int32_t index, char (&text)[ENTRY_TEXT_CAPACITY]);

// The stage named by property name of the control stage ("?CopyFirst" and the like),
// or -1 when it names none: missing, or a value that is not a stage number (empty,
// "none", beyond 32 bits). Read as a number, -1 would mean every stage.
int32_t controlStageProperty(const char* name);
