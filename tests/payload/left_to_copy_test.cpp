// The setup's check leaves the copy stages' LZMA contents to the copy: it proves their
// bytes by the archive CRC and decodes only what it keeps. A damaged stream behind a
// good archive CRC must then pass the check only where the copy proves the content
// itself, and be found wherever anything else reads it.
#include <gtest/gtest.h>
#include <vector>
#include "payload/ahead_store.h"
#include "payload/archive_check.h"
#include "payload/lzma_encoder.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Indexes of left().
enum { BIG = 3, SMALL = 4, NAMED = 5, STORED = 6, RESOURCE = 7, NAMING = 8, ENTRIES = 9 };

std::vector<PackEntry> left() {
    Bytes named = wordText(30000, 4);
    return {textEntry(0, "?Desc", "Left"),
            textEntry(2, "?CopyFirst", "10"),
            textEntry(2, "?CopyLast", "10"),
            fileEntry(10, "big.txt", wordText(400000, 1), 1),
            fileEntry(10, "small.txt", wordText(20000, 2), 1),
            fileEntry(10, "named.txt", named, 1),           // its data is named again in stage 1
            fileEntry(10, "stored.jov", wordText(5000, 3), 0),
            fileEntry(1, "resource.txt", wordText(20000, 5), 1),  // no copy stage
            fileEntry(1, "naming.txt", named, 1)};
}

Bytes build(int solid) {
    Bytes archive;
    std::string error;
    PackOptions options = {2, PACK_LZMA, &lzmaStreaming, solid, 0};
    EXPECT_EQ(0, buildArchive(left(), &archive, &error, nullptr, options)) << error;
    return archive;
}

// A byte in the middle of index's data changed, the archive CRC made to fit.
Bytes damaged(Bytes b, int32_t index) {
    damageEntryData(b, index, 0x20);
    return b;
}

struct Verdicts {
    int plain;    // checkArchive
    int leaving;  // with a store that leaves LZMA to the copy
};

Verdicts checked(const Bytes& b, uint32_t budget, std::vector<int>* leftMarks, int leaving = LEAVE_UNKEPT_LZMA) {
    PayloadArchive a;
    EXPECT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
    ArchiveCheck check;
    Verdicts v;
    v.plain = checkArchive(a, nullptr, &check);
    AheadStore kept;
    EXPECT_EQ(0, openAheadStore(&kept, a, 10, 10, budget, 1, leaving));
    v.leaving = checkArchiveKeeping(a, nullptr, &check, &kept, 3);
    leftMarks->clear();
    for (int32_t i = 0; i < ENTRIES; i++) leftMarks->push_back(contentLeftToCopy(&kept, i));
    closeAheadStore(&kept);
    closeArchive(&a);
    return v;
}

TEST(LeftToCopy, OnlyTheCopyStagesLzmaThatNothingElseReads) {
    Bytes b = build(0);
    std::vector<int> marks;
    Verdicts v = checked(b, 1 << 20, &marks);
    EXPECT_EQ(1, v.plain);
    EXPECT_EQ(1, v.leaving);
    const std::vector<int> expected = {0, 0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(expected, marks);
    // A store opened without leaving marks nothing.
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
    AheadStore kept;
    ASSERT_EQ(0, openAheadStore(&kept, a, 10, 10, 1 << 20));
    for (int32_t i = 0; i < ENTRIES; i++) EXPECT_EQ(0, contentLeftToCopy(&kept, i)) << i;
    closeAheadStore(&kept);
    closeArchive(&a);
}

// A damaged stream passes the leaving check only where the copy will prove it: in an
// entry the check does not keep. What the check keeps it decodes, and so finds; left
// all to the copy, it keeps no LZMA.
TEST(LeftToCopy, ADamagedStreamIsFoundUnlessTheCopyProvesIt) {
    struct Case {
        const char* what;
        int32_t entry;
        uint32_t budget;
        int passesUnkept, passesAll;
    };
    const Case cases[] = {
        {"a copy-stage file beyond the budget", BIG, 100000, 1, 1},
        {"a copy-stage file not kept", SMALL, 0, 1, 1},
        {"a copy-stage file the check keeps", SMALL, 100000, 0, 1},
        {"a copy-stage file whose data another stage names", NAMED, 100000, 0, 0},
        {"a file of no copy stage", RESOURCE, 100000, 0, 0},
    };
    const Bytes good = build(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = damaged(good, c.entry);
        std::vector<int> marks;
        Verdicts v = checked(b, c.budget, &marks);
        EXPECT_EQ(0, v.plain);
        EXPECT_EQ(c.passesUnkept, v.leaving);
        EXPECT_EQ(c.passesAll, checked(b, c.budget, &marks, LEAVE_ALL_LZMA).leaving);
        // Whatever passed is found by the copy's own reading.
        PayloadArchive a;
        ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
        EXPECT_NE(0, streamEntry(a, c.entry, nullptr));
        closeArchive(&a);
    }
}

TEST(LeftToCopy, ASolidBlockOfACopyStageIsLeftWhole) {
    const Bytes good = build(1);
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, good.data(), (uint32_t)good.size()));
    PayloadEntryHeader head;
    ASSERT_EQ(1, entryRecord(a, BIG, &head));
    ASSERT_EQ(PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_LZMA, head.flags);
    closeArchive(&a);
    std::vector<int> marks;
    Bytes b = damaged(good, BIG);
    Verdicts v = checked(b, 1 << 20, &marks);
    EXPECT_EQ(0, v.plain);
    EXPECT_EQ(1, v.leaving);
    EXPECT_EQ(1, marks[BIG]);
    EXPECT_EQ(1, marks[SMALL]);
    EXPECT_EQ(0, marks[RESOURCE]);
}

}  // namespace
