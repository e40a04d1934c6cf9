/*
 * Builds the display text by copying the prefix and then appending the components found after the
 * root, cutting wherever the buffer is full.
 */
#include "app/display_path.h"
#include "common/fixed_text.h"
#include <string.h>

namespace {

// Appends up to length bytes of text, cutting at the capacity.
void appendCut(char* out, size_t capacity, const char* text, size_t length) {
    // out must already end within the capacity, or the subtraction below wraps.
    size_t have = strlen(out);
    size_t room = capacity - 1 - have;
    if (length > room) length = room;
    memcpy(out + have, text, length);
    out[have + length] = '\0';
}

}  // namespace

void displayPath(const char* prefix, char* out, size_t capacity, const char* root,
                 const char* separator, const char* path) {
    copyTextCut(out, capacity, prefix);
    size_t r = strlen(root);
    size_t n = strlen(path);
    if (n <= r + 1) return;
    size_t sepLength = strlen(separator);
    if (r > 0) appendCut(out, capacity, separator, sepLength);
    // With root "C:\P\", path "C:\P\Group\Tools" and prefix "Start", the scan yields
    // "Start->Group->Tools".
    const char* start = path + r;
    const char* p = start;
    while (*p) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        appendCut(out, capacity, start, (size_t)(p - start));
        // A trailing backslash gets no separator: "C:\" under an empty root shows as "C:".
        if (p[1] == '\0') return;
        appendCut(out, capacity, separator, sepLength);
        // The character after a backslash always belongs to the next component.
        start = p + 1;
        p = start + 1;
    }
    if (p > start) appendCut(out, capacity, start, (size_t)(p - start));
}
