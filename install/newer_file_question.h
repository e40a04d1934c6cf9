// The "Found Newer File!" question (dialog 2138) and its remembered "all" answers.
#pragma once
#include <windows.h>
#include <stdint.h>

// true: replace the file on disk; false: keep it. Asks only while newerFileAnswer is 0;
// "Replace all" and "Keep all" (or a dialog that cannot be shown) are remembered.
bool askReplaceNewerFile(const char* path, HWND parent, uint64_t diskTime, uint32_t diskSize,
                         uint64_t entryTime, uint32_t entrySize);
