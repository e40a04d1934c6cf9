/*
 * Makes short display text of byte counts and paths.
 */
#include "common/size_text.h"
#include "common/fixed_text.h"
#include <stdio.h>

const char* formatSize(uint64_t n) {
    static char text[SIZE_TEXT_CAPACITY];
    if (n < 1024) {
        snprintf(text, sizeof text, "%u bytes", (unsigned)n);
        return text;
    }
    const char* unit;
    uint64_t whole, rest;
    if (n < 0x100000) {
        unit = "KB"; whole = n >> 10; rest = n & 1023;
    } else if (n < 0x40000000) {
        // For 1228800 bytes n >> 10 is 1200, so whole is 1 and rest 176, which makes 17 hundredths
        // and "1.17 MB". Fractions are cut, not rounded.
        unit = "MB"; whole = n >> 20; rest = (n >> 10) & 1023;
    } else {
        unit = "GB"; whole = n >> 30; rest = (n >> 20) & 1023;
    }
    // The whole part prints as a 32-bit number, as the failure value's "4294967295 GB" shows.
    unsigned hundredths = (unsigned)((rest * 100) >> 10);
    if (whole > 99)
        snprintf(text, sizeof text, "%u %s", (unsigned)whole, unit);
    else
        snprintf(text, sizeof text, "%u.%02u %s", (unsigned)whole, hundredths, unit);
    return text;
}

void rootOfPath(const char* path, char* out, size_t capacity) {
    copyTextCut(out, capacity, path);
    if (out[0] == '\\' && out[1] == '\\') {
        int seen = 0;
        for (char* p = out + 2; *p; ++p) {
            // The second backslash after the leading pair ends the share name, and the text is cut
            // behind it.
            if (*p == '\\' && ++seen == 2) {
                p[1] = '\0';
                break;
            }
        }
        return;
    }
    // With three characters present, out[3] is at most the terminator, so the write stays inside
    // the text.
    if (out[0] && out[1] && out[2]) out[3] = '\0';
}
