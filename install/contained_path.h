// Paths built from names that come from the archive: they must stay below their base
// folder and fit the engine's 256-byte path buffers.
#pragma once
#include <stddef.h>

enum { ENGINE_PATH_CAPACITY = 256 };

// 1 when name is a non-empty relative path: not starting with a separator, without a
// colon (drive letter or stream name) and without a ".." component; else 0.
int isContainedName(const char* name);

// path = base + name + suffix (suffix may be null). 0 on success; 1 when name is not
// contained or the result would exceed 255 characters, leaving path empty.
int joinContainedPath(char (&path)[ENGINE_PATH_CAPACITY], const char* base, const char* name,
                      const char* suffix);
