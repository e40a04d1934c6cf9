#include "install/folder_path.h"
#include "install/engine_flags.h"
#include "install/failure_note.h"
#include "install/run_journal.h"
#include "app/setup_state.h"
#include "common/fixed_text.h"
#include <string.h>

static bool isFolder(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static int refuse() {
    setup.lastFolderPath[0] = '\0';
    return 1;
}

int createFolderPath(const char* path, uint32_t flags) {
    // An empty path is refused even while the memo is empty too.
    if (!path || !path[0]) return refuse();
    if (lstrcmpiA(path, setup.lastFolderPath) == 0) return 0;
    if (copyText(setup.lastFolderPath, path)) return refuse();
    if (path[1] != ':' || path[2] != '\\') return refuse();

    bool log = !(flags & NoLog);
    // A folder that is there needs no look at each folder above it: one lookup instead
    // of one a level, for every file whose folder differs from the last one's.
    if (isFolder(path)) {
        if (log) addRecord(&setup.installLog, "CD", path, "e");
        return 0;
    }
    bool lastCreated = false;
    char prefix[TEXT_CAPACITY];
    size_t length = strlen(path);
    for (size_t end = 3; end <= length; end++) {
        if (end < length && path[end] != '\\') continue;
        if (path[end - 1] == '\\') continue;  // empty component
        memcpy(prefix, path, end);
        prefix[end] = '\0';
        if (isFolder(prefix)) {
            lastCreated = false;
            continue;
        }
        if (journalNote('D', prefix) || !CreateDirectoryA(prefix, nullptr)) {
            noteFailure(prefix, GetLastError());
            return refuse();
        }
        rememberMadeFolder(prefix);
        lastCreated = true;
        if (log) addRecord(&setup.installLog, "CD", prefix, "c");
    }
    if (!lastCreated && log) addRecord(&setup.installLog, "CD", path, "e");
    return 0;
}

int createParentFolder(const char* path, uint32_t flags) {
    const char* slash = strrchr(path, '\\');
    if (!slash || slash == path) return 0;
    char folder[TEXT_CAPACITY];
    size_t n = static_cast<size_t>(slash - path);
    if (n + 1 >= sizeof folder) return 1;
    // For "C:\x.txt" this keeps "C:\", since createFolderPath refuses a bare "C:".
    if (n == 2 && path[1] == ':') n++;
    memcpy(folder, path, n);
    folder[n] = '\0';
    return createFolderPath(folder, flags);
}
