#include "uninstall/what_remains.h"
#include <stdlib.h>

const LogRecord* stepRecord(const LogRecords& log, const RemovalStep& step) {
    // A step's path points into the value of the record it came from.
    const char* first = reinterpret_cast<const char*>(log.records);
    const char* end = reinterpret_cast<const char*>(log.records + log.count);
    if (!log.count || step.path < first || step.path >= end) return nullptr;
    return log.records + (step.path - first) / sizeof(LogRecord);
}

int remainingLogText(const LogRecords& log, const RemovalPlan& plan, const bool* stays, InstallLog* out) {
    emptyInstallLog(out);
    bool* kept = static_cast<bool*>(calloc(log.count ? log.count : 1, sizeof(bool)));
    if (!kept || createInstallLog(out, INSTALL_LOG_INITIAL_CAPACITY)) {
        free(kept);
        discardInstallLog(out);
        return 1;
    }
    for (uint32_t i = 0; i < LOG_HEADER_RECORDS && i < log.count; i++) kept[i] = true;
    for (uint32_t i = 0; i < plan.stepCount; i++) {
        const LogRecord* r = stays[i] ? stepRecord(log, plan.steps[i]) : nullptr;
        if (r) kept[r - log.records] = true;
    }
    int failed = 0;
    for (uint32_t i = 0; i < log.count && !failed; i++) {
        const LogRecord& r = log.records[i];
        if (kept[i]) failed = addRecord(out, r.kind, r.value, r.hasDetail ? r.detail : nullptr);
    }
    free(kept);
    if (failed) discardInstallLog(out);
    return failed;
}
