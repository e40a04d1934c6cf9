#include "install/earlier_install.h"
#include "common/sha256.h"
#include "install/path_rules.h"
#include <stdlib.h>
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

int loadEarlierLog(const char* logPath, const char* productName, const char* vouchedDigest, LogRecords* out) {
    *out = LogRecords{};
    unsigned char* bytes = nullptr;
    size_t length = 0;
    if (!vouchedDigest[0] || readLogFile(logPath, &bytes, &length) != LogReadOk) return 1;
    char hex[SHA256_HEX_CAPACITY];
    sha256HexOf(bytes, length, hex);
    int read = sameText(hex, vouchedDigest) ? readLogRecords(bytes, length, out, nullptr) : LogNotALog;
    free(bytes);
    if (read == LogReadOk && !strcmp(logProductName(*out), productName)) return 0;
    freeLogRecords(out);
    return 1;
}

void carryEarlierCreations(InstallLog* log, const LogRecords& earlier) {
    for (uint32_t i = LOG_HEADER_RECORDS; i < earlier.count; i++) {
        const LogRecord& r = earlier.records[i];
        if (createsSomething(r)) addRecord(log, r.kind, r.value, r.hasDetail ? r.detail : nullptr);
    }
}
