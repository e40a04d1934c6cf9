#include "app/setup_texts.h"
#include "app/path_text.h"
#include "common/ascii_case.h"
#include <stdio.h>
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

// A scheme is a letter, then letters, digits, "+", "-" or "."; it counts only before
// "://" or as "mailto:", so that "www.example.com:8080" is still a host and a port.
static bool startsWithScheme(const char* site) {
    if (!((site[0] >= 'a' && site[0] <= 'z') || (site[0] >= 'A' && site[0] <= 'Z'))) return false;
    size_t n = 1;
    while ((site[n] >= 'a' && site[n] <= 'z') || (site[n] >= 'A' && site[n] <= 'Z') ||
           (site[n] >= '0' && site[n] <= '9') || site[n] == '+' || site[n] == '-' || site[n] == '.')
        n++;
    return !strncmp(site + n, "://", 3) || (n == 6 && !compareIgnoringCaseN(site, "mailto:", 7));
}

int composeWebAddress(char* out, size_t capacity, const char* site) {
    if (!site) return 1;
    if (!site[0] || startsWithScheme(site)) return deliver(out, capacity, site);
    return joinText(out, capacity, "http://", site);
}

int composeInstallDate(char* out, size_t capacity, unsigned year, unsigned month, unsigned day) {
    if (year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 1;
    char date[12];
    snprintf(date, sizeof date, "%04u%02u%02u", year, month, day);
    return deliver(out, capacity, date);
}
