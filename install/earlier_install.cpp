#include "install/earlier_install.h"
#include "install/log_records.h"
#include <string.h>

// Files are not carried: the run records each file of its payload itself, and one it
// kept ("FNF", "FEF") may since have become the user's.
static bool createsSomething(const LogRecord& r) {
    static const char* const kinds[] = {"CD", "CK", "WU", "WV"};
    if (!strcmp(r.kind, "WL")) return true;
    if (!r.hasDetail || strcmp(r.detail, "c")) return false;
    for (const char* kind : kinds)
        if (!strcmp(r.kind, kind)) return true;
    return false;
}

void carryEarlierCreations(InstallLog* log, const char* logPath, const char* productName) {
    LogRecords earlier;
    if (loadLogFile(logPath, &earlier, nullptr) != LogReadOk) return;
    if (!strcmp(logProductName(earlier), productName))
        for (uint32_t i = LOG_HEADER_RECORDS; i < earlier.count; i++) {
            const LogRecord& r = earlier.records[i];
            if (createsSomething(r)) addRecord(log, r.kind, r.value, r.hasDetail ? r.detail : nullptr);
        }
    freeLogRecords(&earlier);
}
