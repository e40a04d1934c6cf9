// The copy stages with the check's helpers inflating ahead of the copy: forty deflated
// files of 1 MB through a budget of a few of them.
#include <gtest/gtest.h>
#include "engine_support.h"
#include <psapi.h>
#include <zlib.h>
#include "app/page_protocol.h"
#include "install/background_check.h"
#include "install/extract_entry.h"
#include "payload/payload_format.h"

namespace {

const uint32_t BUDGET = 4u << 20;

SIZE_T peakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

uint32_t fileCrc(const std::string& path, uint32_t* size) {
    std::string text = readFileText(path);
    *size = static_cast<uint32_t>(text.size());
    return crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
}

// Every file is its entry, and the helpers, however far ahead, hold no more than the
// budget: all the files together are ten times as large.
TEST(AheadCopy, EveryFileIsItsEntryAndMemoryStaysWithinTheBudget) {
    ASSERT_EQ(0, loadTestArchive("ahead.jsa"));
    std::string folder = scratchFolder("ahead");
    resetEngine(folder);
    int32_t count = countEntries(payload, 10);
    ASSERT_EQ(40, count);
    SIZE_T before = peakWorkingSet();
    startBackgroundCheck(BUDGET);
    ASSERT_EQ(1, awaitBackgroundCheck(nullptr));
    EXPECT_EQ(ANSWER_DONE, runCopyStages());
    SIZE_T peak = peakWorkingSet();
    releaseCheckedEntries();
    EXPECT_LT(peak - before, static_cast<SIZE_T>(BUDGET) + (6u << 20)) << "peak " << peak << ", before " << before;
    for (int32_t i = 0; i < count; i++) {
        int32_t index = nthEntry(payload, 10, i);
        PayloadEntryHeader record;
        ASSERT_EQ(1, entryRecord(payload, index, &record));
        EXPECT_EQ(PAYLOAD_FLAG_DEFLATED, record.flags) << i;
        const char* name = nullptr;
        entryInfo(payload, index, &name, nullptr, nullptr, nullptr);
        uint32_t size = 0;
        EXPECT_EQ(record.contentCrc, fileCrc(std::string(setup.installFolder) + name, &size)) << name;
        EXPECT_EQ(record.unpackedSize, size) << name;
    }
}

}  // namespace
