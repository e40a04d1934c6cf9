// Paths built from names that come from the archive: they must stay below their base
// folder and fit the engine's 256-byte path buffers.
#pragma once
#include <stddef.h>

enum { ENGINE_PATH_CAPACITY = 256 };

// path = base + name + suffix (suffix may be null); base is a folder on a drive ending
// with a backslash. 0 on success; 1 when base is not such a folder, name could reach
// outside base (empty, absolute, a drive letter, a ".." component) or the result would
// exceed 255 characters, leaving path empty.
int joinContainedPath(char (&path)[ENGINE_PATH_CAPACITY], const char* base, const char* name,
                      const char* suffix);
