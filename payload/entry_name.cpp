/*
 * Tests a name against the cheap whole-string rules first, then walks its backslash-separated
 * components, returning the first fault as fixed text.
 */
#include "payload/entry_name.h"
#include <string.h>
#include "payload/payload_format.h"

const char* entryNameFault(const char* name) {
    if (!name || !*name) return "the name is empty";
    if (strlen(name) > PAYLOAD_MAX_NAME_LENGTH) return "the name is longer than 255 bytes";
    if (name[0] == '\\') return "the name is absolute";
    // Setting bit 0x20 folds upper case to lower, so 'C' (0x43) tests as 'c' (0x63).
    if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':')
        return "the name has a drive letter";
    if (strchr(name, '/')) return "the name contains '/'";
    for (const char* part = name;;) {
        const char* end = strchr(part, '\\');
        size_t length = end ? (size_t)(end - part) : strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.') return "the name has a '..' component";
        if (!end) return nullptr;
        part = end + 1;
    }
}
