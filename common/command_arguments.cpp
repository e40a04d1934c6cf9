#include "common/command_arguments.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool put(char* out, size_t capacity, size_t* n, char c) {
    if (*n + 1 >= capacity) return false;
    out[(*n)++] = c;
    return true;
}

int tooLong(char* out, size_t capacity) {
    if (capacity) out[0] = '\0';
    return -1;
}

// The program name: quoted up to the next quote, or up to the first blank; no escapes.
int programName(const char** cursor, char* out, size_t capacity) {
    const char* p = *cursor;
    size_t n = 0;
    char end = *p == '"' ? '"' : ' ';
    if (end == '"') p++;
    while (*p && *p != end && !(end == ' ' && isBlank(*p)))
        if (!put(out, capacity, &n, *p++)) return tooLong(out, capacity);
    if (*p == '"') p++;
    out[n] = '\0';
    *cursor = p;
    return 1;
}

}  // namespace

int nextArgument(const char** cursor, char* out, size_t capacity, int program) {
    if (capacity == 0) return -1;
    const char* p = *cursor;
    while (isBlank(*p)) p++;
    *cursor = p;
    if (!*p) {
        out[0] = '\0';
        return 0;
    }
    if (program) return programName(cursor, out, capacity);
    size_t n = 0;
    bool quoted = false;
    while (*p && (quoted || !isBlank(*p))) {
        size_t slashes = 0;
        while (p[slashes] == '\\') slashes++;
        if (p[slashes] == '"') {
            // 2n backslashes and a quote: n backslashes, the quote delimits;
            // 2n + 1: n backslashes and a literal quote.
            for (size_t i = 0; i < slashes / 2; i++)
                if (!put(out, capacity, &n, '\\')) return tooLong(out, capacity);
            p += slashes;
            if (slashes % 2) {
                if (!put(out, capacity, &n, '"')) return tooLong(out, capacity);
                p++;
            } else if (quoted && p[1] == '"') {
                // Two quotes inside quotes: one literal quote, and the quotes end.
                if (!put(out, capacity, &n, '"')) return tooLong(out, capacity);
                p += 2;
                quoted = false;
            } else {
                quoted = !quoted;
                p++;
            }
        } else if (slashes) {
            for (size_t i = 0; i < slashes; i++)
                if (!put(out, capacity, &n, '\\')) return tooLong(out, capacity);
            p += slashes;
        } else {
            if (!put(out, capacity, &n, *p)) return tooLong(out, capacity);
            p++;
        }
    }
    out[n] = '\0';
    *cursor = p;
    return 1;
}
