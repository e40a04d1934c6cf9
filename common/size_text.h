// Byte counts and drive roots as the pages show them.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { SIZE_TEXT_CAPACITY = 32 };

// "1023 bytes", "1.17 MB", "100 MB": in a buffer that stays valid until the next call.
const char* formatSize(uint64_t bytes);
// The root of a path: "D:\" for a drive path, "\\server\share\" for a UNC path
// (a UNC path without a share stays whole). Cut to the output's capacity.
void rootOfPath(const char* path, char* out, size_t capacity);
