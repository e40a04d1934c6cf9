// Bounded text copies for the fixed ANSI buffers: they refuse rather than overflow.
#pragma once
#include <stddef.h>

// Copies src into dst (capacity bytes with the NUL). 0 on success; 1 when src is
// null or does not fit, leaving dst unchanged.
int copyText(char* dst, size_t capacity, const char* src);
// Appends src to the text in dst. 0 on success; 1 when src is null or the result
// would not fit, leaving dst unchanged.
int appendText(char* dst, size_t capacity, const char* src);
// Copies at most capacity - 1 bytes of src and always terminates; never fails.
void copyTextCut(char* dst, size_t capacity, const char* src);

template <size_t N> int copyText(char (&dst)[N], const char* src) { return copyText(dst, N, src); }
template <size_t N> int appendText(char (&dst)[N], const char* src) { return appendText(dst, N, src); }
template <size_t N> void copyTextCut(char (&dst)[N], const char* src) { copyTextCut(dst, N, src); }
