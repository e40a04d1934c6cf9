/*
 * Length-checked copies that measure first and write only what fits, terminator included.
 */
#include "common/fixed_text.h"
#include <string.h>

int copyText(char* dst, size_t capacity, const char* src) {
    if (!src || !dst || capacity == 0) return 1;
    size_t n = strlen(src);
    if (n >= capacity) return 1;
    memcpy(dst, src, n + 1);
    return 0;
}

int appendText(char* dst, size_t capacity, const char* src) {
    if (!src || !dst || capacity == 0) return 1;
    // An unterminated dst gives have == capacity and is refused below, before capacity - have is
    // used.
    size_t have = strnlen(dst, capacity);
    size_t n = strlen(src);
    if (have >= capacity || n >= capacity - have) return 1;
    memcpy(dst + have, src, n + 1);
    return 0;
}

void copyTextCut(char* dst, size_t capacity, const char* src) {
    if (!dst || capacity == 0) return;
    // Reads no further than the cut, so src needs no terminator within that range.
    size_t n = src ? strnlen(src, capacity - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}
