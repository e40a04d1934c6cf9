// A deflated entry far larger than any buffer the engine may hold is inflated in
// pieces straight into its file.
#include <gtest/gtest.h>
#include "engine_support.h"
#include <psapi.h>
#include <zlib.h>
#include "install/engine_flags.h"
#include "install/background_check.h"
#include "install/extract_entry.h"
#include "app/page_protocol.h"
#include "payload/ahead_store.h"
#include "payload/payload_format.h"

namespace {

// Reads the file in pieces of 1 MB. A file that cannot be opened gives size 0, so the caller's
// comparison of sizes fails.
uint32_t fileCrc(const std::string& path, uint64_t* size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    uint32_t crc = crc32(0, Z_NULL, 0);
    *size = 0;
    if (file == INVALID_HANDLE_VALUE) return crc;
    std::vector<unsigned char> chunk(1 << 20);
    DWORD got = 0;
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got) {
        crc = crc32(crc, chunk.data(), got);
        *size += got;
    }
    CloseHandle(file);
    return crc;
}

// The peak is the highest since the process began and never falls again, so callers read it right
// after the step they measure, before fileCrc adds its own buffer.
SIZE_T workingSet(bool peak) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

TEST(StreamedExtraction, ALargeDeflatedEntryReachesItsFileInBoundedMemory) {
    ASSERT_EQ(0, loadTestArchive("stream.jsa"));
    std::string folder = scratchFolder("stream");
    resetEngine(folder);
    int32_t index = entryIndex(10, "large.bin");
    PayloadEntryHeader record;
    ASSERT_EQ(1, entryRecord(payload, index, &record));
    ASSERT_EQ(PAYLOAD_FLAG_DEFLATED, record.flags);
    // The entry must be well above the 32 MB allowed below; a small one would pass even if it were
    // held in memory whole.
    ASSERT_GT(record.unpackedSize, 100u << 20);

    SIZE_T before = workingSet(false);
    // On success extractEntry returns the number of bytes unpacked, not 0.
    EXPECT_EQ(static_cast<int32_t>(record.unpackedSize), extractEntry(nullptr, index, folder.c_str(), NoLog));
    SIZE_T peak = workingSet(true);
    EXPECT_LT(peak - before, static_cast<SIZE_T>(32) << 20) << "peak " << peak << ", before " << before;

    uint64_t size = 0;
    EXPECT_EQ(record.contentCrc, fileCrc(folder + "large.bin", &size));
    EXPECT_EQ(record.unpackedSize, size);
    // The file also has to carry the time stored with its entry.
    EXPECT_EQ(entryTime(index), fileWriteTime(folder + "large.bin"));
    DeleteFileA((folder + "large.bin").c_str());
}

// An LZMA entry of many pieces, decoded by the copy on threads within the room for
// windows, reaches its file whole and in bounded memory.
TEST(StreamedExtraction, ALargeLzmaEntryIsDecodedInPiecesInBoundedMemory) {
    ASSERT_EQ(0, loadTestArchive("pieces.jsa"));
    std::string folder = scratchFolder("pieces");
    resetEngine(folder);
    int32_t index = entryIndex(10, "large.bin");
    PayloadEntryHeader record;
    ASSERT_EQ(1, entryRecord(payload, index, &record));
    // Compared for equality, so an archive packed without pieces, or with another method, stops
    // the test here.
    ASSERT_EQ(PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_PIECES, record.flags);
    ASSERT_EQ(24u << 20, record.unpackedSize);

    SIZE_T before = workingSet(false);
    // The check has to be started and awaited before the copy, and its entries are released only
    // once the copy is done.
    startBackgroundCheck(CHECK_KEEP_BUDGET);
    ASSERT_EQ(1, awaitBackgroundCheck(nullptr));
    EXPECT_EQ(ANSWER_DONE, runCopyStages());
    SIZE_T peak = workingSet(true);
    releaseCheckedEntries();
    // The limit is the room for windows plus 8 MB for everything else, so it moves along when
    // AHEAD_WINDOW_ROOM changes.
    EXPECT_LT(peak - before, static_cast<SIZE_T>(AHEAD_WINDOW_ROOM) + (8u << 20)) << "peak " << peak << ", before " << before;

    std::string path = std::string(setup.installFolder) + "large.bin";
    uint64_t size = 0;
    EXPECT_EQ(record.contentCrc, fileCrc(path, &size));
    EXPECT_EQ(record.unpackedSize, size);
    DeleteFileA(path.c_str());
}

}  // namespace
