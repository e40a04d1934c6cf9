// The copy stages with the check's helpers inflating ahead of the copy: forty files of
// 1 MB, deflated or in LZMA, through a budget of a few of them.
#include <gtest/gtest.h>
#include "engine_support.h"
#include <psapi.h>
#include <zlib.h>
#include "app/page_protocol.h"
#include "install/background_check.h"
#include "install/extract_entry.h"
#include "payload/payload_format.h"
#include "tests/payload/sample_archive.h"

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

void expectFilesOf(int32_t from, int32_t to, uint16_t method) {
    for (int32_t i = from; i < to; i++) {
        int32_t index = nthEntry(payload, 10, i);
        PayloadEntryHeader record;
        ASSERT_EQ(1, entryRecord(payload, index, &record));
        EXPECT_EQ(method, record.flags) << i;
        const char* name = nullptr;
        entryInfo(payload, index, &name, nullptr, nullptr, nullptr);
        uint32_t size = 0;
        EXPECT_EQ(record.contentCrc, fileCrc(std::string(setup.installFolder) + name, &size)) << name;
        EXPECT_EQ(record.unpackedSize, size) << name;
    }
}

// Every file is its entry, and the helpers, however far ahead, hold no more than the
// budget: all the files together are ten times as large. The check decodes of the
// LZMA ones only what it keeps; the helpers and the copy decode the rest once.
TEST(AheadCopy, EveryFileIsItsEntryAndMemoryStaysWithinTheBudget) {
    struct Case { const char* archive; uint16_t method; };
    const Case cases[] = {{"ahead.jsa", PAYLOAD_FLAG_DEFLATED}, {"ahead_lzma.jsa", PAYLOAD_FLAG_LZMA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_EQ(0, loadTestArchive(c.archive));
        std::string folder = scratchFolder(c.archive);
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
        expectFilesOf(0, count, c.method);
        EXPECT_EQ(40u, folderNames(setup.installFolder).size());
    }
}

// A damaged LZMA stream behind a good archive CRC, in a file the check does not keep:
// the check passes it to the copy, which finds it before that file is in place. The
// files before it are written (the run's rollback takes them back), nothing of it is.
TEST(AheadCopy, AnLzmaContentLeftToTheCopyIsProvedBeforeItsFileIsPlaced) {
    ASSERT_EQ(0, loadTestArchive("ahead_lzma.jsa"));
    const int32_t damaged = 30;
    int32_t index = nthEntry(payload, 10, damaged);
    std::vector<unsigned char> bytes = archiveBytes();
    damageEntryData(bytes, index, 0x20);
    ASSERT_EQ(0, loadArchiveBytes(bytes));
    std::string folder = scratchFolder("ahead_damaged");
    resetEngine(folder);
    startBackgroundCheck(BUDGET);
    ASSERT_EQ(1, awaitBackgroundCheck(nullptr));
    EXPECT_EQ(ANSWER_FAILED, runCopyStages());
    EXPECT_TRUE(copyMetCorruptContent());
    releaseCheckedEntries();
    expectFilesOf(0, damaged, PAYLOAD_FLAG_LZMA);
    EXPECT_EQ(static_cast<size_t>(damaged), folderNames(setup.installFolder).size());
}

}  // namespace
