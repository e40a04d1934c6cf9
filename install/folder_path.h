// Creating every missing level of a folder path, recording the levels it made.
#pragma once
#include <stdint.h>

// path is a full folder path on a drive letter ("C:\..."), without a trailing backslash
// needed. 0 on success (also when everything existed); 1 on failure. Records "CD" "c"
// for each created level and "CD" "e" when the deepest level existed (unless NoLog).
int createFolderPath(const char* path, uint32_t flags);

// Creates the folder that holds the file at path (the text up to its last backslash;
// a drive root keeps its backslash). 0 when path has no folder part or it exists now.
int createParentFolder(const char* path, uint32_t flags);
