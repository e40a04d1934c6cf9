// The shared-out archive check: what it keeps for the copy, how its progress moves,
// and entries handed out in pieces.
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>
#include <algorithm>
#include <string>
#include <vector>
#include "payload/ahead_store.h"
#include "payload/archive_check.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

PackEntry file(uint32_t stage, const char* name, Bytes content, int mayDeflate = 1) {
    PackEntry e;
    e.stage = stage;
    e.name = name;
    e.content = std::move(content);
    e.fileTime = 0;
    e.mayDeflate = mayDeflate;
    return e;
}

std::vector<PackEntry> checkEntries() {
    return {
        textEntry(2, "?CopyFirst", "10"),
        file(1, "licence.txt", wordText(20000, 1)),   // deflated, outside the copy stages
        file(10, "small.txt", wordText(5000, 2)),
        file(10, "large.txt", wordText(6 * 256 * 1024 + 1000, 3)),
        file(10, "stored.txt", wordText(40000, 4), 0),
        file(11, "other.txt", wordText(200000, 5)),
        file(12, "later.txt", wordText(9000, 6)),     // deflated, past the copy stages
        file(12, "noise.bin", noise(2200000), 0),     // the archive spans three slices of its CRC
    };
}

struct CheckTest : ::testing::Test {
    std::vector<PackEntry> entries = checkEntries();
    Bytes bytes = archiveBuiltOnce<checkEntries>();
    PayloadArchive archive;
    void SetUp() override { ASSERT_EQ(0, openArchive(&archive, bytes.data(), (uint32_t)bytes.size())); }
    void TearDown() override { closeArchive(&archive); }
    uint16_t flagsOf(uint32_t i) {
        uint16_t flags;
        entryInfo(archive, (int32_t)i, nullptr, nullptr, &flags, nullptr);
        return flags;
    }
};

// The copy takes the entries of stages 10 and 11 in the order small (2), large (3),
// stored (4), other (5): the check keeps the start of the deflated ones that fits the
// budget, passing over an entry that could never fit; the stored one is left to the
// helpers.
TEST_F(CheckTest, KeepsTheStartOfTheCopysEntriesThatFitsTheBudget) {
    ASSERT_EQ(PAYLOAD_FLAG_STORED, flagsOf(4));
    for (uint32_t i : {1u, 2u, 3u, 5u, 6u}) ASSERT_EQ(PAYLOAD_FLAG_DEFLATED, flagsOf(i)) << i;
    const uint32_t all = 5000 + (6 * 256 * 1024 + 1000) + 200000;
    struct Case { uint32_t budget; std::vector<uint32_t> kept; };
    const Case cases[] = {{64u << 20, {2, 3, 5}}, {all, {2, 3, 5}}, {all - 1, {2, 3}},
                          {205000, {2, 5}}, {204999, {2}}, {4999, {}}, {0, {}}};
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << "budget " << c.budget << ", threads " << threads);
            AheadStore kept;
            ASSERT_EQ(0, openAheadStore(&kept, archive, 10, 11, c.budget));
            ArchiveCheck check;
            ASSERT_EQ(1, checkArchiveKeeping(archive, nullptr, &check, &kept, threads));
            for (uint32_t i = 0; i < entries.size(); i++) {
                unsigned char* content = takeAheadContent(&kept, (int32_t)i);
                bool expected = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
                EXPECT_EQ(expected, content != nullptr) << i;
                if (content) {
                    EXPECT_EQ(0, memcmp(content, entries[i].content.data(), entries[i].content.size())) << i;
                }
                giveBackContent(&kept, (int32_t)i, content);
                EXPECT_EQ(nullptr, takeAheadContent(&kept, (int32_t)i)) << "taken twice: " << i;
            }
            EXPECT_EQ(c.budget, kept.budgetLeft.load());
            EXPECT_EQ(nullptr, takeAheadContent(&kept, -1));
            EXPECT_EQ(nullptr, takeAheadContent(&kept, (int32_t)entries.size()));
            closeAheadStore(&kept);
        }
    }
}

TEST_F(CheckTest, ProgressOnlyGrowsMovesInsideALargeEntryAndEndsFull) {
    struct Report { uint32_t position, total; };
    for (unsigned threads : {1u, 4u}) {
        std::vector<Report> reports;
        ProgressSink sink = {[](void* c, uint32_t p, uint32_t t) { ((std::vector<Report>*)c)->push_back({p, t}); },
                             &reports};
        ArchiveCheck check;
        ASSERT_EQ(1, checkArchiveKeeping(archive, &sink, &check, nullptr, threads));
        ASSERT_FALSE(reports.empty());
        // Each step of input of the large entry moves the bar.
        PayloadEntryHeader large;
        entryRecord(archive, 3, &large);
        if (threads == 1) {
            EXPECT_GT(reports.size(), large.storedSize / 65536);
        }
        for (size_t i = 1; i < reports.size(); i++) {
            EXPECT_LE(reports[i].position, reports[i].total) << i;
            EXPECT_LE((uint64_t)reports[i - 1].position * reports[i].total,
                      (uint64_t)reports[i].position * reports[i - 1].total) << i;
        }
        EXPECT_EQ(reports.back().position, reports.back().total);
        EXPECT_GT(reports.back().total, 0u);
    }
}

// The archive CRC is taken in slices on several threads: a changed byte is found
// wherever it lies, and the CRC reported is the one of the whole.
TEST_F(CheckTest, ArchiveCrcOfSlicesIsTheCrcOfTheWhole) {
    ASSERT_GT(bytes.size(), 2u << 20);
    const size_t flipped[] = {22, (1 << 20) + 21, (1 << 20) + 22, (2 << 20) + 5, bytes.size() - 5};
    for (size_t at : flipped) {
        bytes[at] ^= 0x10;
        uint32_t actual = (uint32_t)crc32(crc32(0, Z_NULL, 0), bytes.data() + 22, (uInt)(bytes.size() - 22));
        for (unsigned threads : {1u, 4u}) {
            ArchiveCheck check;
            EXPECT_EQ(0, checkArchiveKeeping(archive, nullptr, &check, nullptr, threads));
            EXPECT_EQ(ARCHIVE_BAD_CRC, check.fault) << at << " " << threads;
            EXPECT_EQ(actual, check.actualCrc) << at << " " << threads;
        }
        bytes[at] ^= 0x10;
    }
}

struct Pieces {
    Bytes taken;
    std::vector<uint32_t> lengths;
    size_t refuseAt;  // piece number that is refused
};

int takePiece(void* context, const unsigned char* piece, uint32_t length) {
    Pieces* p = (Pieces*)context;
    if (p->lengths.size() == p->refuseAt) return 1;
    p->lengths.push_back(length);
    p->taken.insert(p->taken.end(), piece, piece + length);
    return 0;
}

TEST_F(CheckTest, StreamedEntriesArriveWholeInBoundedPieces) {
    for (uint32_t i = 0; i < entries.size(); i++) {
        Pieces pieces = {{}, {}, (size_t)-1};
        ContentSink sink = {takePiece, &pieces};
        ASSERT_EQ(0, streamEntry(archive, (int32_t)i, &sink)) << i;
        EXPECT_TRUE(pieces.taken == entries[i].content) << i;
        for (uint32_t length : pieces.lengths) {
            if (flagsOf(i) == PAYLOAD_FLAG_DEFLATED) {
                EXPECT_LE(length, 256u * 1024) << i;
            }
        }
    }
    Pieces large = {{}, {}, (size_t)-1};
    ContentSink sink = {takePiece, &large};
    streamEntry(archive, 3, &sink);
    EXPECT_EQ(7u, large.lengths.size());  // six pieces of 256 KiB and the rest
    EXPECT_EQ(1, streamEntry(archive, (int32_t)entries.size(), &sink));
    EXPECT_EQ(1, streamEntry(archive, -1, nullptr));
}

TEST_F(CheckTest, AStreamStopsWhenRefusedOrWhenTheContentIsWrong) {
    Pieces refused = {{}, {}, 2};
    ContentSink sink = {takePiece, &refused};
    EXPECT_EQ(1, streamEntry(archive, 3, &sink));
    EXPECT_EQ(2u, refused.lengths.size());

    // A content CRC that does not match: every piece is handed out, and the answer says so.
    PayloadEntryHeader record;
    ASSERT_EQ(1, entryRecord(archive, 5, &record));
    uint32_t at = archive.recordOffsets[5] + ENTRY_AT_CONTENT_CRC;
    writeLe32(bytes.data() + at, record.contentCrc ^ 1);
    Pieces wrong = {{}, {}, (size_t)-1};
    sink.context = &wrong;
    EXPECT_EQ(1, streamEntry(archive, 5, &sink));
    EXPECT_TRUE(wrong.taken == entries[5].content);
    EXPECT_EQ(0, verifyEntry(archive, 5));
}

}  // namespace
