// The closing report: the product removed, or removed except the listed items, with a
// long list shortened and the whole text cut to its buffer.
#include <gtest/gtest.h>
#include <string>
#include "uninstall/removal_report.h"

namespace {

std::string format(const RemovalReport& report, size_t capacity = REPORT_TEXT_CAPACITY) {
    std::string out(capacity, '\xAA');
    formatRemovalReport(report, "Jov Demo", "1.2.3", &out[0], capacity);
    return out.substr(0, out.find('\0'));
}

TEST(RemovalReport, SaysRemovedOrListsWhatStayed) {
    RemovalReport report{};
    EXPECT_EQ("Jov Demo 1.2.3 was removed from this computer.", format(report));
    addReportItem(&report, ReportFolderKept, 0, "C:\\Jov\\Templates");
    addReportItem(&report, ReportKeyKept, 0, "HKLM\\Software\\Jov");
    addReportItem(&report, ReportNotRemoved, 0, "C:\\Jov\\locked.dll");
    addReportItem(&report, ReportLeftAlone, LeftOutsideFolders, "C:\\windows\\x.dll");
    EXPECT_EQ("Jov Demo 1.2.3 was removed from this computer, except for these items:\r\n"
              "\r\nC:\\Jov\\Templates\r\n    kept: the folder still holds files"
              "\r\nHKLM\\Software\\Jov\r\n    kept: the key still holds other entries"
              "\r\nC:\\Jov\\locked.dll\r\n    could not be removed"
              "\r\nC:\\windows\\x.dll\r\n    left alone: outside the product's folders",
              format(report));
    freeRemovalReport(&report);
}

// Only what the log names and the uninstaller failed to remove, or would not touch,
// makes the run a failure; what stays because it holds other things does not.
TEST(RemovalReport, FailsOnlyForItemsNotRemovedOrLeftAlone) {
    const struct {
        int kind;
        int failure;
    } cases[] = {{ReportFolderKept, 0}, {ReportKeyKept, 0}, {ReportNotRemoved, 1}, {ReportLeftAlone, 1}};
    for (const auto& c : cases) {
        RemovalReport report{};
        EXPECT_EQ(0, reportHasFailures(report));
        addReportItem(&report, ReportFolderKept, 0, "C:\\Jov");
        addReportItem(&report, c.kind, 0, "C:\\Jov\\x");
        EXPECT_EQ(c.failure, reportHasFailures(report)) << c.kind;
        freeRemovalReport(&report);
    }
}

TEST(RemovalReport, LongListsAreShortenedAndTheTextNeverOverflows) {
    RemovalReport report{};
    for (int i = 0; i < REPORT_LINES_SHOWN + 8; i++)
        addReportItem(&report, ReportFolderKept, 0, ("C:\\Jov\\" + std::string(200, 'a' + i % 26)).c_str());
    std::string text = format(report);
    EXPECT_NE(std::string::npos, text.find("... and 8 more."));
    EXPECT_EQ(std::string::npos, text.find(std::string(200, 'a' + REPORT_LINES_SHOWN % 26)));
    for (size_t capacity : {size_t(1), size_t(10), size_t(300)}) {
        std::string cut = format(report, capacity);
        EXPECT_EQ(capacity - 1, cut.size());
    }
    freeRemovalReport(&report);
}

}  // namespace
