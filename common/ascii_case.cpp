#include "common/ascii_case.h"

int compareIgnoringCaseN(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        unsigned char x = static_cast<unsigned char>(asciiLower(a[i]));
        unsigned char y = static_cast<unsigned char>(asciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
    return 0;
}

int compareIgnoringCase(const char* a, const char* b) { return compareIgnoringCaseN(a, b, static_cast<size_t>(-1)); }
