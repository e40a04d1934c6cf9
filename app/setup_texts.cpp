#include "app/setup_texts.h"
#include "app/path_text.h"
#include <string.h>

enum { COMPOSE_CAPACITY = 1024 };

namespace {

// Copies the scratch result out only when it fits.
int deliver(char* out, size_t capacity, const char* text) {
    size_t n = strlen(text);
    if (n >= capacity) return 1;
    memcpy(out, text, n + 1);
    return 0;
}

}  // namespace

int joinText(char* out, size_t capacity, const char* a, const char* b) {
    if (!a || !b) return 1;
    size_t na = strlen(a), nb = strlen(b);
    if (na + nb >= capacity) return 1;
    memmove(out, a, na);
    memcpy(out + na, b, nb + 1);
    return 0;
}

// a followed by b and a trailing "\".
static int composeFolder(char* out, size_t capacity, const char* a, const char* b) {
    char text[COMPOSE_CAPACITY];
    if (joinText(text, sizeof text, a, b)) return 1;
    if (addBackslash(text, sizeof text)) return 1;
    return deliver(out, capacity, text);
}

int composeDefaultLocation(char* out, size_t capacity, const char* windowsFolder,
                           const char* location) {
    if (!location || !windowsFolder) return 1;
    char drive[2] = {location[0] == ':' ? windowsFolder[0] : '\0', '\0'};
    return composeFolder(out, capacity, drive, location);
}

int composeGroupFolder(char* out, size_t capacity, const char* programsFolder,
                       const char* group) {
    return composeFolder(out, capacity, programsFolder, group);
}

int composeInstallLogPath(char* out, size_t capacity, const char* installFolder,
                          const char* mainExe) {
    char text[COMPOSE_CAPACITY];
    if (joinText(text, sizeof text, installFolder, mainExe)) return 1;
    // Only the file name's own dot counts: folders may have dots, and a name
    // without an extension still gets its log beside it.
    const char* slash = strrchr(mainExe, '\\');
    const char* name = slash ? slash + 1 : mainExe;
    size_t nameStart = strlen(text) - strlen(name);
    char* dot = strrchr(text + nameStart, '.');
    if (dot == text + nameStart) dot = nullptr;  // ".profile" is a name, not an extension
    if (dot) *dot = '\0';
    if (strlen(text) + 4 >= sizeof text) return 1;
    strcat(text, ".jsi");
    return deliver(out, capacity, text);
}

int labelText(char* out, size_t capacity, const char* text) {
    if (!text) return 1;
    size_t n = 0;
    for (const char* c = text; *c; ++c) n += *c == '&' ? 2 : 1;
    if (n >= capacity) return 1;
    for (const char* c = text; *c; ++c) {
        if (*c == '&') *out++ = '&';
        *out++ = *c;
    }
    *out = '\0';
    return 0;
}
