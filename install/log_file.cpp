#include "install/log_file.h"
#include "install/file_replace.h"
#include "app/setup_state.h"

int writeLogFile(const char* path) {
    InstallLog& log = setup.installLog;
    if (!log.text || !path) return 1;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(log.text);
    scrambleLogBytes(bytes, log.length);
    int failed = replaceFileContent(path, bytes, log.length, 0);
    unscrambleLogBytes(bytes, log.length);
    return failed;
}
