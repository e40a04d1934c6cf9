#include "app/reflow_text.h"
#include <string.h>

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The length of the line starting at p, without its end (LF or CR LF).
static size_t lineLength(const char* p) {
    size_t n = strcspn(p, "\n");
    return n > 0 && p[n - 1] == '\r' ? n - 1 : n;
}

static size_t lineEnd(const char* p) {
    size_t n = strcspn(p, "\n");
    return p[n] ? n + 1 : n;
}

void reflowWrappedText(char* text) {
    size_t column = 0;
    for (const char* p = text; *p; p += lineEnd(p)) {
        size_t n = lineLength(p);
        if (n > column) column = n;
    }
    if (column < REFLOW_LEAST_COLUMN) return;
    // Texts wrapped by hand leave some room at the end of their lines.
    size_t full = column - column / 8;
    char* out = text;
    const char* p = text;
    while (*p) {
        size_t n = lineLength(p), end = lineEnd(p);
        const char* next = p + end;
        size_t trimmed = n;
        while (trimmed > 0 && isBlank(p[trimmed - 1])) --trimmed;
        size_t word = strcspn(next, " \t\r\n");
        bool joined = trimmed > 0 && end > n && word > 0 && trimmed + 1 + word > full;
        memmove(out, p, joined ? trimmed : end);
        out += joined ? trimmed : end;
        if (joined) *out++ = ' ';
        p = next;
    }
    *out = '\0';
}
