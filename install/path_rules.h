// Checks on the paths an install log or a run journal names, before the uninstaller or
// the setup acts on them: file paths must be plain full paths on a drive and lie below
// a trusted folder; registry paths must start with a known root prefix. Text comparisons ignore ASCII case only,
// so a path that merely looks alike is refused rather than accepted.
#pragma once
#include <stddef.h>

// 1 when a and b are equal ignoring ASCII case.
int sameText(const char* a, const char* b);

// 1 for a full path that keeps the name rules of the archive (fullPathFault): no
// "/", no empty, ".", ".." or reserved device component, none ending in "." or " ",
// none of :*?"<>| or control characters after the drive, at most one trailing
// backslash. A drive root alone ("C:\") is plain too.
int isPlainFilePath(const char* path);

// 1 when path (plain) lies inside folder (plain); with allowSame, also when they
// name the same folder. A trailing backslash on either is ignored.
int isPathBelow(const char* path, const char* folder, int allowSame);


// 1 when path has a known root and at least one level after it, no empty level and
// no trailing backslash.
int isPlainKeyPath(const char* path);

// 1 when key is parent itself or lies below it (both plain key paths).
int isKeyAtOrBelow(const char* key, const char* parent);

// Splits a value path at its last backslash into key and value name. 0, or 1 when
// there is no backslash or the key part does not fit keyCapacity.
int splitValuePath(const char* valuePath, char* key, size_t keyCapacity, const char** name);
