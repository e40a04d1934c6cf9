// jov log FILE.jsi: prints the records of an install log, one per line, in the form
// the setup program wrote them: kind="value" or kind="value","detail".
#include <stdio.h>
#include "install/log_records.h"
#include <string>
#include "tools/file_bytes.h"
#include "tools/jov_commands.h"

int runLog(int argc, char** argv) {
    if (argc != 2) return commandUsage("log");
    std::string unreadable;
    if (checkReadable(argv[1], &unreadable)) {
        fprintf(stderr, "jov log: %s\n", unreadable.c_str());
        return 1;
    }
    LogRecords log;
    uint32_t badLine = 0;
    int result = loadLogFile(argv[1], &log, &badLine);
    if (result != LogReadOk) {
        if (badLine)
            fprintf(stderr, "jov log: %s: refused, %s (line %u)\n", argv[1], logReadProblem(result),
                    static_cast<unsigned>(badLine));
        else
            fprintf(stderr, "jov log: %s: refused, %s\n", argv[1], logReadProblem(result));
        return 1;
    }
    for (uint32_t i = 0; i < log.count; i++) {
        const LogRecord& r = log.records[i];
        if (r.hasDetail)
            printf("%s=\"%s\",\"%s\"\n", r.kind, r.value, r.detail);
        else
            printf("%s=\"%s\"\n", r.kind, r.value);
    }
    freeLogRecords(&log);
    return 0;
}
