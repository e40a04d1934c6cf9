// libFuzzer target: any text through the log parser, and every log that parses through
// the removal plan and the report; the same bytes as an uninstaller command line.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "common/fixed_text.h"
#include "install/log_records.h"
#include "uninstall/command_line.h"
#include "uninstall/removal_plan.h"
#include "uninstall/removal_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LogRecords log;
    uint32_t line;
    if (parseLogText(reinterpret_cast<const char*>(data), size, &log, &line) == LogReadOk) {
        RemovalContext context{};
        // Gives the planner fixed folders, so an input that names paths below them can get past
        // the location rules.
        copyText(context.logPath, "C:\\Program Files\\Jov Demo\\JovDemo.jsi");
        copyText(context.programsFolders[0], "C:\\P");
        copyText(context.desktopFolders[0], "C:\\D");
        RemovalPlan plan;
        if (planRemoval(log, context, &plan) == 0) {
            RemovalReport report{};
            reportLeftAlone(&report, plan);
            // Each step goes in as a kept folder, whatever its action, so a long plan gives the
            // formatter many items for its fixed buffer.
            for (uint32_t i = 0; i < plan.stepCount; i++) addReportItem(&report, ReportFolderKept, 0, plan.steps[i].path);
            char text[REPORT_TEXT_CAPACITY];
            formatRemovalReport(report, logProductName(log), logVersionText(log), text, sizeof text);
            freeRemovalReport(&report);
            freeRemovalPlan(&plan);
        }
        freeLogRecords(&log);
    }
    // The parser takes a terminated string and data has no terminator. The copy is exactly size +
    // 1 bytes, so an overread leaves the allocation, where a memory checker can see it.
    char* line0 = static_cast<char*>(malloc(size + 1));
    memcpy(line0, data, size);
    line0[size] = '\0';
    UninstallArguments args;
    parseUninstallArguments(line0, &args);
    free(line0);
    return 0;
}
