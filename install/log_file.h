// Writing the install log to its ".jsi" file.
#pragma once

// Writes the scrambled log text to path through a temporary file beside it, so that a
// failed write leaves an earlier log as it was. The log's text is unchanged afterwards.
// 0 or 1.
int writeLogFile(const char* path);
