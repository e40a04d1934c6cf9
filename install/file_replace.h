// Writing a whole file so that the target is either the new content or left as it was.
#pragma once
#include <windows.h>
#include <stdint.h>

// Writes size bytes to a temporary file beside path, gives it fileTime (all three times)
// when fileTime is not 0, then moves it over path after resetting its attributes to normal.
// 0 on success; 1 on any failure, after which the temporary file is gone and whatever
// was at path is unchanged.
int replaceFileContent(const char* path, const void* data, uint32_t size, uint64_t fileTime);
