// Case folding of the ASCII letters alone, as Windows matches file, property and switch
// names the setup compares: bytes above 127 stay as they are, whatever the locale.
#pragma once
#include <stddef.h>

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Like strcmp over the lowered bytes: below 0, 0 or above 0.
int compareIgnoringCase(const char* a, const char* b);
// The same over at most n bytes.
int compareIgnoringCaseN(const char* a, const char* b, size_t n);
