/*
 * Gathers what stayed behind in a growing array and turns it into one message. Items enter through
 * addReportItem, singly or by way of reportLeftAlone for a whole plan, and are printed in the
 * order added. The report must start zeroed, because the first add reads its count, capacity and
 * pointer; freeing returns it to that state. The text is built by appends that cut at the buffer's
 * end.
 */
#include "uninstall/removal_report.h"
#include "common/fixed_text.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int addReportItem(RemovalReport* report, int kind, int reason, const char* path) {
    if (report->count == report->capacity) {
        uint32_t grown = report->capacity ? report->capacity * 2 : 16;
        void* bigger = realloc(report->items, grown * sizeof(ReportItem));
        // On failure realloc leaves the old block in place, so the items already listed stay
        // valid.
        if (!bigger) return 1;
        report->items = static_cast<ReportItem*>(bigger);
        report->capacity = grown;
    }
    ReportItem& item = report->items[report->count++];
    item.kind = kind;
    item.reason = reason;
    // The path is copied, cut to fit, so the item does not depend on the plan or log afterwards.
    copyTextCut(item.path, path);
    return 0;
}

int reportLeftAlone(RemovalReport* report, const RemovalPlan& plan) {
    for (uint32_t i = 0; i < plan.leftAloneCount; i++)
        if (addReportItem(report, ReportLeftAlone, plan.leftAlone[i].reason, plan.leftAlone[i].record->value))
            return 1;
    return 0;
}

int reportHasFailures(const RemovalReport& report) {
    for (uint32_t i = 0; i < report.count; i++)
        if (report.items[i].kind == ReportNotRemoved || report.items[i].kind == ReportLeftAlone) return 1;
    return 0;
}

void freeRemovalReport(RemovalReport* report) {
    free(report->items);
    *report = RemovalReport{};
}

static void appendCut(char* out, size_t capacity, const char* text) {
    size_t n = strlen(out);
    // At least one byte besides the terminator must be free; once the buffer is full, later
    // appends do nothing.
    if (n + 1 < capacity) copyTextCut(out + n, capacity - n, text);
}

void formatRemovalReport(const RemovalReport& report, const char* product, const char* version,
                         char* out, size_t capacity) {
    if (!capacity) return;
    out[0] = '\0';
    appendCut(out, capacity, product);
    appendCut(out, capacity, " ");
    appendCut(out, capacity, version);
    if (!report.count) {
        appendCut(out, capacity, " was removed from this computer.");
        return;
    }
    appendCut(out, capacity, " was removed from this computer, except for these items:\r\n");
    for (uint32_t i = 0; i < report.count && i < REPORT_LINES_SHOWN; i++) {
        const ReportItem& item = report.items[i];
        appendCut(out, capacity, "\r\n");
        appendCut(out, capacity, item.path);
        switch (item.kind) {
        case ReportFolderKept: appendCut(out, capacity, "\r\n    kept: the folder still holds files"); break;
        case ReportKeyKept: appendCut(out, capacity, "\r\n    kept: the key still holds other entries"); break;
        case ReportNotRemoved: appendCut(out, capacity, "\r\n    could not be removed"); break;
        default:
            appendCut(out, capacity, "\r\n    left alone: ");
            appendCut(out, capacity, leftAloneText(item.reason));
        }
    }
    // With 15 items, 12 are listed and this line says "... and 3 more."
    if (report.count > REPORT_LINES_SHOWN) {
        char more[64];
        snprintf(more, sizeof more, "\r\n\r\n... and %u more.", static_cast<unsigned>(report.count - REPORT_LINES_SHOWN));
        appendCut(out, capacity, more);
    }
}
