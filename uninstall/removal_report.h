// The uninstaller's closing report: what stayed behind and why, as one message text.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "uninstall/removal_plan.h"

enum ReportItemKind {
    ReportFolderKept,  // a folder that still holds files
    ReportKeyKept,     // a key that still holds values or keys
    ReportNotRemoved,  // removing failed
    ReportLeftAlone,   // a record the trust rules refused; reason is a LeftAloneReason
};

struct ReportItem {
    int kind;
    int reason;
    char path[PLAN_PATH_CAPACITY];
};

struct RemovalReport {
    ReportItem* items;
    uint32_t count;
    uint32_t capacity;
};

enum { REPORT_LINES_SHOWN = 12, REPORT_TEXT_CAPACITY = 4096 };

// 0, or 1 when memory ran out (the item is then lost, the report still usable).
int addReportItem(RemovalReport* report, int kind, int reason, const char* path);
// Every record the plan left alone, as items.
int reportLeftAlone(RemovalReport* report, const RemovalPlan& plan);
void freeRemovalReport(RemovalReport* report);
// 1 when something the log names was not removed (it failed, or the trust rules left it
// alone); folders and keys kept because they hold what the install did not put there
// are no failure.
int reportHasFailures(const RemovalReport& report);

// "<product> <version> was removed ..." and, when items are listed, the first
// REPORT_LINES_SHOWN of them and how many more there are. Cut to fit out.
void formatRemovalReport(const RemovalReport& report, const char* product, const char* version,
                         char* out, size_t capacity);
