#include "install/contained_path.h"
#include "payload/entry_name.h"
#include "app/fixed_text.h"

int joinContainedPath(char (&path)[ENGINE_PATH_CAPACITY], const char* base, const char* name,
                      const char* suffix) {
    path[0] = '\0';
    if (!name || entryNameFault(name) || copyText(path, base) || appendText(path, name) ||
        (suffix && appendText(path, suffix))) {
        path[0] = '\0';
        return 1;
    }
    return 0;
}
