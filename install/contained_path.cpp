#include "install/contained_path.h"
#include "payload/name_rules.h"
#include "common/fixed_text.h"
#include <string.h>

// A base folder is a full path on a drive that ends with a backslash ("C:\...\"); an
// empty or relative one (say, a shell folder that could not be found) would put the
// file wherever the current folder happens to be.
static bool isFolderOnDrive(const char* base) {
    size_t n = base ? strlen(base) : 0;
    return n >= 3 && base[1] == ':' && base[2] == '\\' && base[n - 1] == '\\';
}

int joinContainedPath(char (&path)[ENGINE_PATH_CAPACITY], const char* base, const char* name,
                      const char* suffix) {
    path[0] = '\0';
    if (!isFolderOnDrive(base) || !name || entryNameFault(name) || copyText(path, base) ||
        appendText(path, name) ||
        (suffix && appendText(path, suffix))) {
        path[0] = '\0';
        return 1;
    }
    return 0;
}
