// An archive whose entries' data is read through a source rather than from its block:
// the same contents and verdicts, a source that disagrees with the block, and one that
// fails to read.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "payload/ahead_store.h"
#include "payload/archive_check.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// The sample product, a stored entry and a deflated one that span slices of the archive
// CRC and many steps of input, and enough long names for a directory past 64 KiB.
std::vector<PackEntry> sourceEntries() {
    std::vector<PackEntry> entries = sampleEntries();
    entries.push_back(fileEntry(10, "static.bin", noise(2300000), 0));
    entries.push_back(fileEntry(10, "words.txt", wordText(1500000, 3), 1));
    for (int i = 0; i < 300; i++)
        entries.push_back(fileEntry(30, "Padding\\" + std::string(190, 'n') + std::to_string(i), Bytes(1, 'x'), 0));
    return entries;
}

// Reads from its own copy of the archive; a read that touches [failFrom, failTo) fails.
struct TestSource {
    Bytes bytes;
    uint64_t failFrom = 0, failTo = 0;
    static int read(void* context, uint32_t at, void* buffer, uint32_t length) {
        TestSource* s = (TestSource*)context;
        if ((uint64_t)at + length > s->bytes.size()) return 1;
        if (at < s->failTo && (uint64_t)at + length > s->failFrom) return 1;
        memcpy(buffer, s->bytes.data() + at, length);
        return 0;
    }
    ArchiveSource source() { return ArchiveSource{read, this}; }
};

struct SourceTest : ::testing::Test {
    std::vector<PackEntry> entries = sourceEntries();
    const Bytes& bytes = archiveBuiltOnce<sourceEntries>();
    Bytes block = bytes;
    TestSource file;
    PayloadArchive archive;
    void SetUp() override { file.bytes = bytes; }
    void TearDown() override { closeArchive(&archive); }
    void open() { ASSERT_EQ(0, openArchive(&archive, block.data(), (uint32_t)block.size())); }
    uint32_t dataOf(const char* name) {
        PayloadEntryHeader e;
        EXPECT_EQ(1, entryRecord(archive, findEntry(archive, 10, name), &e)) << name;
        return e.headerOffset + e.headerLength;
    }
    uint32_t directoryAt() { return readLe32(bytes.data() + ARCHIVE_AT_DIRECTORY_OFFSET); }
    // Every entry read whole and streamed gives its content, and the check passes.
    void expectAllRead() {
        for (uint32_t i = 0; i < entries.size(); i++) {
            uint32_t size = 0;
            int crcOk = 0;
            unsigned char* content = readEntry(archive, (int32_t)i, &size, 0, &crcOk);
            ASSERT_NE(nullptr, content) << i;
            EXPECT_TRUE(Bytes(content, content + size) == entries[i].content) << i;
            EXPECT_EQ(1, crcOk) << i;
            freeEntryData(content);
            Taken taken;
            ContentSink sink = {take, &taken};
            EXPECT_EQ(0, streamEntry(archive, (int32_t)i, &sink)) << i;
            EXPECT_TRUE(taken.bytes == entries[i].content) << i;
            EXPECT_LE(taken.largestPiece, 256u * 1024) << i;
        }
        for (unsigned threads : {1u, 4u}) {
            ArchiveCheck check;
            EXPECT_EQ(1, checkArchiveKeeping(archive, nullptr, &check, nullptr, threads)) << check.fault;
        }
    }
};

// The block keeps only its header and directory: whatever the reader and the check
// produce must have come through the source.
TEST_F(SourceTest, ABlockWithoutItsEntryDataReadsAndChecksWholeThroughTheSource) {
    memset(block.data() + PAYLOAD_HEADER_SIZE, 0, directoryAt() - PAYLOAD_HEADER_SIZE);
    open();
    ASSERT_EQ(0, readArchiveThrough(&archive, file.source()));
    expectAllRead();

    AheadStore kept;
    ASSERT_EQ(0, openAheadStore(&kept, archive, 10, 10, 64u << 20));
    ArchiveCheck check;
    ASSERT_EQ(1, checkArchiveKeeping(archive, nullptr, &check, &kept, 4));
    int32_t large = findEntry(archive, 10, "words.txt");
    unsigned char* content = takeAheadContent(&kept, large);
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(0, memcmp(content, entries[large].content.data(), entries[large].content.size()));
    giveBackContent(&kept, large, content);
    closeAheadStore(&kept);
}

// A source that differs from the block: in the header or directory it is not used and
// the block serves; in an entry's data it is used, and the check finds the entry.
TEST_F(SourceTest, ASourceThatDiffersFromTheBlockIsRefusedOrFailsTheCheck) {
    open();
    struct Case {
        const char* what;
        uint32_t at;
        int refused;
        const char* entry;  // the entry the change lies in, when the source is taken
    };
    const Case cases[] = {
        {"archiveCrc", ARCHIVE_AT_CRC, 1, nullptr},
        {"a reserved byte of the header", PAYLOAD_HEADER_SIZE - 1, 1, nullptr},
        {"the first record's stage", directoryAt() + ENTRY_AT_STAGE, 1, nullptr},
        {"the directory past its first 64 KiB", directoryAt() + 70000, 1, nullptr},
        {"the directory's last byte", (uint32_t)bytes.size() - 1, 1, nullptr},
        {"a stored entry's data", dataOf("static.bin") + 2200000, 0, "static.bin"},
        {"a deflated entry's data", dataOf("words.txt") + 100, 0, "words.txt"},
    };
    ASSERT_GT(bytes.size() - directoryAt(), 70000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file.bytes = bytes;
        file.bytes[c.at] ^= 0x20;
        archive.source = ArchiveSource{nullptr, nullptr};
        EXPECT_EQ(c.refused, readArchiveThrough(&archive, file.source()));
        if (c.refused) {
            EXPECT_EQ(nullptr, archive.source.read);
            expectAllRead();
            continue;
        }
        int32_t index = findEntry(archive, 10, c.entry);
        ArchiveCheck check;
        EXPECT_EQ(0, checkArchiveKeeping(archive, nullptr, &check, nullptr, 4));
        EXPECT_EQ(ARCHIVE_BAD_CRC, check.fault);
        EXPECT_EQ(0, verifyEntry(archive, index));
        EXPECT_EQ(1, verifyEntry(archive, findEntry(archive, 0, "?Desc")));
    }
}

// A source that cannot give some bytes: the entry holding them cannot be read, the
// check fails on the archive CRC's bytes, and nothing wrong is handed out.
TEST_F(SourceTest, AReadThatFailsMakesItsEntryUnreadableAndTheCheckFail) {
    open();
    struct Case {
        const char* what;
        uint32_t at;
        const char* entry;  // null: the failure lies where the source is compared
    };
    const Case cases[] = {
        {"the header", 0, nullptr},
        {"the directory", directoryAt() + 70000, nullptr},
        {"a stored entry's first byte", dataOf("static.bin"), "static.bin"},
        {"a stored entry's last byte", dataOf("static.bin") + 2300000 - 1, "static.bin"},
        {"a deflated entry's data", dataOf("words.txt") + 70000, "words.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file.failFrom = c.at;
        file.failTo = c.at + 1;
        archive.source = ArchiveSource{nullptr, nullptr};
        if (!c.entry) {
            EXPECT_EQ(1, readArchiveThrough(&archive, file.source()));
            expectAllRead();
            continue;
        }
        ASSERT_EQ(0, readArchiveThrough(&archive, file.source()));
        for (unsigned threads : {1u, 4u}) {
            ArchiveCheck check;
            EXPECT_EQ(0, checkArchiveKeeping(archive, nullptr, &check, nullptr, threads));
            EXPECT_EQ(ARCHIVE_BAD_READ, check.fault) << threads;
        }
        int32_t index = findEntry(archive, 10, c.entry);
        EXPECT_EQ(nullptr, readEntry(archive, index, nullptr, 0, nullptr));
        Taken taken;
        ContentSink sink = {take, &taken};
        EXPECT_EQ(1, streamEntry(archive, index, &sink));
        const Bytes& content = entries[index].content;
        EXPECT_TRUE(taken.bytes.size() < content.size() &&
                    std::equal(taken.bytes.begin(), taken.bytes.end(), content.begin()));
        EXPECT_EQ(1, verifyEntry(archive, findEntry(archive, 0, "?Desc")));
    }
}

}  // namespace
