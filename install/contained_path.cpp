#include "install/contained_path.h"
#include "app/fixed_text.h"
#include <string.h>

static bool isSeparator(char c) { return c == '\\' || c == '/'; }

int isContainedName(const char* name) {
    if (!name || !name[0] || isSeparator(name[0]) || strchr(name, ':')) return 0;
    const char* part = name;
    for (;;) {
        size_t n = 0;
        while (part[n] && !isSeparator(part[n])) n++;
        if (n == 2 && part[0] == '.' && part[1] == '.') return 0;
        if (!part[n]) return 1;
        part += n + 1;
    }
}

int joinContainedPath(char (&path)[ENGINE_PATH_CAPACITY], const char* base, const char* name,
                      const char* suffix) {
    path[0] = '\0';
    if (!isContainedName(name) || copyText(path, base) || appendText(path, name) ||
        (suffix && appendText(path, suffix))) {
        path[0] = '\0';
        return 1;
    }
    return 0;
}
