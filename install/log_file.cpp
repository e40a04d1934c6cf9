#include "install/log_file.h"
#include "install/file_write.h"
#include "app/setup_state.h"

int writeLogFile(const char* path) {
    InstallLog& log = setup.installLog;
    // An empty path (one that did not fit) must not become a file in the current folder.
    if (!log.text || !path || !path[0]) return 1;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(log.text);
    scrambleLogBytes(bytes, log.length);
    int failed = writeWholeFile(path, bytes, log.length, 0);
    unscrambleLogBytes(bytes, log.length);
    return failed;
}
