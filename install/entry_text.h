// The text value of an archive entry (a link command) in a fixed buffer.
#pragma once
#include <stdint.h>

enum { ENTRY_TEXT_CAPACITY = 256 };

// Copies the entry's content up to its first NUL into text. 0 on success; 1 when the
// entry cannot be read or its text does not fit, leaving text empty.
int readEntryText(int32_t index, char (&text)[ENTRY_TEXT_CAPACITY]);
