// The reader on a well-formed archive made by the packer's writer.
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>
#include <vector>
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/sample_archive.h"

namespace {

// zlib's crc32 with a null pointer gives the start value, so the result is the plain CRC-32 of the
// n bytes.
uint32_t crcOf(const unsigned char* p, size_t n) { return (uint32_t)crc32(crc32(0, Z_NULL, 0), p, (uInt)n); }

// Opens the sample archive before each test and closes it afterwards. Members are initialised in
// the order they are declared, so entries must stay above bytes, which is built from it. Keeping
// bytes as a member also keeps the buffer alive until closeArchive has run.
struct ReaderTest : ::testing::Test {
    std::vector<PackEntry> entries = sampleEntries();
    std::vector<unsigned char> bytes = archiveOf(entries);
    PayloadArchive archive;
    void SetUp() override { ASSERT_EQ(0, openArchive(&archive, bytes.data(), (uint32_t)bytes.size())); }
    void TearDown() override { closeArchive(&archive); }
    // Searches all stages, so a name that occurs twice gives its first entry: "?Desc" would answer
    // the one of stage 0, not that of stage 10.
    int32_t indexOf(const char* name) { return findEntry(archive, -1, name); }
};

TEST_F(ReaderTest, LayoutPutsEntriesThenAnIdenticalDirectory) {
    PayloadArchiveHeader h;
    decodeArchiveHeader(bytes.data(), &h);
    EXPECT_EQ(0, memcmp(bytes.data(), "_JovSetup!", 10));
    EXPECT_EQ(1, h.formatVersion);
    EXPECT_EQ(bytes.size(), h.archiveSize);
    EXPECT_EQ(entries.size(), h.entryCount);
    EXPECT_EQ(h.archiveSize, h.directoryOffset + h.directorySize);
    // Two cursors walk the archive together: inline_ goes over the headers that stand in front of
    // each entry's data, record over the copies in the directory.
    uint32_t inline_ = PAYLOAD_HEADER_SIZE, record = h.directoryOffset;
    for (uint32_t i = 0; i < h.entryCount; i++) {
        PayloadEntryHeader e;
        decodeEntryHeader(bytes.data() + record, &e);
        EXPECT_EQ(inline_, e.headerOffset) << i;
        // The copies must agree byte for byte, including headerOffset, which in both places gives
        // the position of the inline header.
        EXPECT_EQ(0, memcmp(bytes.data() + record, bytes.data() + inline_, e.headerLength)) << i;
        EXPECT_EQ(entries[i].name, e.name);
        inline_ += e.headerLength + e.storedSize;
        record += e.headerLength;
    }
    // After the last entry's data the inline cursor has to stand exactly at the directory, which
    // shows there is no gap or overlap between entries.
    EXPECT_EQ(h.directoryOffset, inline_);
}

TEST_F(ReaderTest, ArchiveCrcCoversEverythingFromOffset22) {
    uint32_t recorded = readLe32(bytes.data() + ARCHIVE_AT_CRC);
    EXPECT_EQ(recorded, crcOf(bytes.data() + 22, bytes.size() - 22));
    // The sums from offsets 18 and 0 must differ from the recorded one; they would catch a writer
    // that begins its CRC too early.
    EXPECT_NE(recorded, crcOf(bytes.data() + 18, bytes.size() - 18));
    EXPECT_NE(recorded, crcOf(bytes.data(), bytes.size()));
}

// Stage -1 stands for any stage. A miss answers -1, and so does a null name.
TEST_F(ReaderTest, FindEntryMatchesStageAndNameIgnoringCase) {
    struct Case { int32_t stage; const char* name; const char* found; int32_t foundStage; };
    const Case cases[] = {
        {0, "?date", "?Date", 0},          // case does not matter
        {-1, "?DESC", "?Desc", 0},         // any stage: the first in archive order
        {10, "?Desc", "?Desc", 10},        // the same name in a later stage
        {1, "?Date", nullptr, 0},          // a stage-0 property is not in stage 1
        {-1, "help\\EXACT.TXT", "Help\\exact.txt", 10},
        {-1, "?Dat", nullptr, 0},          // no prefix matches
        {-1, "?Datex", nullptr, 0},
        {-1, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        int32_t i = findEntry(archive, c.stage, c.name);
        if (!c.found) {
            EXPECT_EQ(-1, i) << c.stage << " " << (c.name ? c.name : "null");
            continue;
        }
        const char* name = nullptr;
        ASSERT_EQ(0, entryInfo(archive, i, &name, nullptr, nullptr, nullptr)) << c.name;
        EXPECT_STREQ(c.found, name);
        EXPECT_EQ(c.foundStage, entryStage(archive, i));
    }
}

// Entries are numbered within the stage asked for, so the two links of stage 21 are 0 and 1. With
// stage -1 the number is the archive index itself, which is why asking for 5 gives 5. A number
// below zero or equal to the count gives -1.
TEST_F(ReaderTest, CountingAndNthEntryFollowArchiveOrder) {
    EXPECT_EQ((int32_t)entries.size(), countEntries(archive, -1));
    EXPECT_EQ(2, countEntries(archive, 21));
    EXPECT_EQ(0, countEntries(archive, 7));
    EXPECT_EQ(indexOf("^PROG\\Jov Demo"), nthEntry(archive, 21, 0));
    EXPECT_EQ(indexOf("^DESK\\Jov Demo"), nthEntry(archive, 21, 1));
    EXPECT_EQ(-1, nthEntry(archive, 21, 2));
    EXPECT_EQ(-1, nthEntry(archive, 21, -1));
    EXPECT_EQ(5, nthEntry(archive, -1, 5));
    EXPECT_EQ(-1, nthEntry(archive, -1, (int32_t)entries.size()));
}

// Stages interleave and names repeat across stages and in other cases: every lookup
// must still answer what a walk of the directory in archive order would.
TEST(ReaderIndex, LookupsAgreeWithAWalkInArchiveOrder) {
    // 0xFFFFFFFE is -2 once cast to int32_t; it has to be treated as an ordinary stage, since the
    // wildcard is -1 alone.
    const uint32_t stages[] = {10, 3, 10, 0, 3, 0xFFFFFFFE, 10, 0};
    const char* const names[] = {"a", "B", "?Mode", "b", "A", "_", "a\\x", "?mode"};
    std::vector<PackEntry> entries;
    // Both patterns repeat every eight entries, so the 40 entries are five rounds of the same
    // eight pairs: i = 1 and i = 9 both give stage 3 and "b". Each pair is thus stored five times,
    // and a lookup has to pick the first of them.
    for (int i = 0; i < 40; i++)
        entries.push_back(textEntry(stages[i % 8], names[(i * 3) % 8], "v"));
    std::vector<unsigned char> bytes = archiveOf(entries);
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, bytes.data(), (uint32_t)bytes.size()));
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    auto folded = [](std::string t) {
        for (char& c : t) c = (char)tolower((unsigned char)c);
        return t;
    };
    // Stage 7 has no entries, so it covers the empty answers.
    const int32_t queried[] = {-1, 0, 3, 10, 7, (int32_t)0xFFFFFFFE};
    for (int32_t stage : queried) {
        // The reference answer: the indexes of the stage's entries, collected by a plain pass in
        // archive order.
        std::vector<int32_t> ofStage;
        for (size_t i = 0; i < entries.size(); i++)
            if (stage == -1 || entries[i].stage == (uint32_t)stage) ofStage.push_back((int32_t)i);
        EXPECT_EQ((int32_t)ofStage.size(), countEntries(a, stage)) << stage;
        // The loop runs one step past the last entry on purpose, where -1 is expected.
        for (size_t n = 0; n <= ofStage.size(); n++)
            EXPECT_EQ(n < ofStage.size() ? ofStage[n] : -1, nthEntry(a, stage, (int32_t)n)) << stage << " " << n;
        // "c", the empty name and "a\" match no entry; the last is a prefix of "a\x" and must not
        // be taken for it.
        for (const char* name : {"A", "b", "?MODE", "a\\X", "_", "c", "", "a\\"}) {
            int32_t expected = -1;
            for (int32_t i : ofStage)
                if (folded(entries[i].name) == folded(name)) {
                    expected = i;
                    break;
                }
            EXPECT_EQ(expected, findEntry(a, stage, name)) << stage << " " << name;
        }
    }
    // A closed archive must answer like an empty one, and closing it a second time must do no
    // harm.
    closeArchive(&a);
    EXPECT_EQ(-1, findEntry(a, -1, "a"));
    EXPECT_EQ(0, countEntries(a, -1));
    closeArchive(&a);
}

TEST_F(ReaderTest, EntryInfoWritesOnlyTheOutputsAsked) {
    int32_t i = indexOf("EULA.txt");
    uint32_t size = 0;
    uint16_t flags = 9;
    uint64_t time = 0;
    // A null output pointer means that value is not wanted; each call here leaves out a different
    // set.
    EXPECT_EQ(0, entryInfo(archive, i, nullptr, &size, nullptr, nullptr));
    EXPECT_EQ(7381u, size);
    EXPECT_EQ(0, entryInfo(archive, i, nullptr, nullptr, &flags, &time));
    EXPECT_EQ(PAYLOAD_FLAG_DEFLATED, flags);
    // fileEntry adds the stage to a fixed base time, and EULA.txt is in stage 1, hence the final
    // 1.
    EXPECT_EQ(130000000000000001ull, time);
    for (int32_t bad : {-1, (int32_t)entries.size(), 0x7FFFFFFF})
        EXPECT_EQ(-1, entryInfo(archive, bad, nullptr, &size, &flags, &time)) << bad;
}

TEST_F(ReaderTest, EveryEntryReadsBackItsContent) {
    for (size_t i = 0; i < entries.size(); i++) {
        // Both outputs start with wrong values, so the checks below pass only if readEntry writes
        // them, also for the entry of 0 bytes.
        uint32_t size = 99;
        int crcOk = 0;
        unsigned char* data = readEntry(archive, (int32_t)i, &size, 0, &crcOk);
        // Null means failure, so an empty entry has to come back as a non-null buffer of size 0.
        // The caller releases each buffer with freeEntryData.
        ASSERT_NE(nullptr, data) << entries[i].name;
        EXPECT_EQ(entries[i].content.size(), size);
        EXPECT_TRUE(std::vector<unsigned char>(data, data + size) == entries[i].content) << entries[i].name;
        EXPECT_EQ(1, crcOk);
        EXPECT_EQ(1, verifyEntry(archive, (int32_t)i));
        freeEntryData(data);
    }
    // The entry count is the first index out of range. Reading there gives null and verifying a
    // bad index gives 0, the same answer as for a failed check.
    EXPECT_EQ(nullptr, readEntry(archive, (int32_t)entries.size(), nullptr, 0, nullptr));
    EXPECT_EQ(0, verifyEntry(archive, -1));
}

TEST_F(ReaderTest, DeflatedOnlyWhenSmallerAndThenNotInPlace) {
    struct Case { const char* name; uint16_t flags; };
    const Case cases[] = {
        {"EULA.txt", PAYLOAD_FLAG_DEFLATED},   {"JOV_UI.EXE", PAYLOAD_FLAG_DEFLATED},
        {"sig.jov", PAYLOAD_FLAG_STORED},      // stored on request
        {"noise.bin", PAYLOAD_FLAG_STORED},    // deflate would grow it
        {"one.bin", PAYLOAD_FLAG_STORED},      {"empty.txt", PAYLOAD_FLAG_STORED},
    };
    for (const Case& c : cases) {
        int32_t i = indexOf(c.name);
        uint16_t flags;
        entryInfo(archive, i, nullptr, nullptr, &flags, nullptr);
        EXPECT_EQ(c.flags, flags) << c.name;
        uint32_t stored = 0;
        const unsigned char* inPlace = entryDataInPlace(archive, i, &stored);
        // Stored bytes can be used where they lie in the archive, while deflated ones have to go
        // through readEntry. For empty.txt the pointer must be non-null although its length is 0.
        EXPECT_EQ(c.flags == PAYLOAD_FLAG_STORED, inPlace != nullptr) << c.name;
        if (inPlace) {
            EXPECT_EQ(entries[i].content, std::vector<unsigned char>(inPlace, inPlace + stored));
        }
    }
    EXPECT_EQ(nullptr, entryDataInPlace(archive, -1, nullptr));
}

TEST_F(ReaderTest, AppendedNulFollowsTheContent) {
    uint32_t size = 0;
    int crcOk = 0;
    unsigned char* text = readEntry(archive, indexOf("EULA.txt"), &size, READ_APPEND_NUL, &crcOk);
    ASSERT_NE(nullptr, text);
    // The reported size includes the appended NUL: 7381 bytes of text give 7382. Code that wants
    // the text length has to take one off.
    EXPECT_EQ(7382u, size);
    EXPECT_EQ(0, text[7381]);
    EXPECT_EQ(7381u, strlen((const char*)text));
    EXPECT_EQ(1, crcOk);  // the NUL is not part of the CRC
    freeEntryData(text);
    // With the flag even an empty entry yields one byte, so the result can be used as a string.
    unsigned char* empty = readEntry(archive, indexOf("empty.txt"), &size, READ_APPEND_NUL, nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(1u, size);
    EXPECT_EQ(0, empty[0]);
    freeEntryData(empty);
}

TEST_F(ReaderTest, PropertiesAndFoldersHoldNulTerminatedText) {
    EXPECT_STREQ("Jov Demo", propertyText(archive, 0, "?desc"));
    EXPECT_STREQ("copy stage", propertyText(archive, 10, "?Desc"));
    // An empty property and a missing one differ: the first gives an empty text, the second null.
    EXPECT_STREQ("", propertyText(archive, 0, "?WebSite"));
    EXPECT_EQ(nullptr, propertyText(archive, 0, "?Missing"));
    EXPECT_EQ(nullptr, propertyText(archive, 1, "EULA.txt"));  // deflated: not in place
    uint32_t stored = 0;
    entryDataInPlace(archive, indexOf("?WebSite"), &stored);
    // An empty text entry still stores its terminating NUL, so its stored size is 1 and not 0.
    // This is what lets propertyText point straight into the archive.
    EXPECT_EQ(1u, stored);
    const unsigned char* folder = entryDataInPlace(archive, indexOf("Skins"), &stored);
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(1u, stored);
    EXPECT_EQ(0, folder[0]);
    PayloadEntryHeader record;
    ASSERT_EQ(1, entryRecord(archive, indexOf("Skins"), &record));
    EXPECT_EQ(0xD202EF8Du, record.contentCrc);  // CRC-32 of one NUL byte
}

// Leading blanks and one sign are accepted, and reading stops at the first character that is no
// digit, so "12 34" gives 12. Text without digits gives -1, as does a number too large: 4294967296
// is 2 to the 32nd and would otherwise wrap to 0.
TEST(ParseStageNumber, ReadsLeadingDecimalDigits) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"10", 10},   {"n", -1},          {nullptr, -1},        {"", -1},
        {" \t21", 21}, {"+7x", 7},        {"-3", 3},            {"0", 0},
        {"12 34", 12}, {"2147483647", 2147483647}, {"4294967296", -1}, {"- 5", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, parseStageNumber(c.text)) << (c.text ? c.text : "null");
}

// The stage asked for holds ?CopyFirst and ?CopyLast, and the entries counted are those of the
// stages they name, here stage 10. Each size is rounded up separately, so 32768 stays one unit,
// 32769 takes two and 0 takes none; the sum is 196608.
TEST_F(ReaderTest, RequiredSizeRoundsEveryCopyStageEntryUpTo32K) {
    // ?Mode 2, ?Desc 11, empty 0, one 1, exact 32768, noise 32769 bytes.
    EXPECT_EQ(32768u * 2 + 0 + 32768 + 32768 + 65536, requiredInstallSize(archive, 2));
    EXPECT_EQ(0xFFFFFFFFu, requiredInstallSize(archive, 0));  // no ?CopyFirst there
}

// The sum is rounded once, not each file: 65538 bytes make 65 KB, whereas rounding file by file
// would give 0 + 1 + 32 + 33 = 66. Without the copy bounds the answer is 0, unlike
// requiredInstallSize, which gives 0xFFFFFFFF.
TEST_F(ReaderTest, InstalledSizeCountsTheFilesOnlyInWholeKilobytes) {
    // The files hold 0 + 1 + 32768 + 32769 bytes, 64 KB and 2 bytes; ?Mode and ?Desc are no files.
    EXPECT_EQ(65u, installedKilobytes(archive, 2));
    EXPECT_EQ(0u, installedKilobytes(archive, 0));
}

TEST(RequiredInstallSize, NeedsBothBoundsAndCountsAnInclusiveRange) {
    struct Case { const char* first; const char* last; uint32_t expected; };
    const Case cases[] = {
        {"10", "11", 2 * 32768 + 32768}, {"11", "11", 32768}, {"11", "10", 0},
        {"10", nullptr, 0xFFFFFFFF},     {nullptr, "10", 0xFFFFFFFF}, {"10", "x", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // All four entries are a character and a NUL, so each counts as one 32 KB unit. Range 10
        // to 11 takes ?Mode, a and b; c in stage 12 stays outside.
        std::vector<PackEntry> entries = {textEntry(10, "?Mode", "n"), textEntry(11, "a", "x"),
                                          textEntry(10, "b", "y"), textEntry(12, "c", "z")};
        // A null bound leaves the property out, which must give the same answer as one that is no
        // number, such as "x". A reversed range is valid and simply holds nothing, so it gives 0.
        if (c.first) entries.push_back(textEntry(3, "?CopyFirst", c.first));
        if (c.last) entries.push_back(textEntry(3, "?CopyLast", c.last));
        std::vector<unsigned char> bytes = archiveOf(entries);
        PayloadArchive archive;
        ASSERT_EQ(0, openArchive(&archive, bytes.data(), (uint32_t)bytes.size()));
        EXPECT_EQ(c.expected, requiredInstallSize(archive, 3)) << (c.first ? c.first : "-") << ".."
                                                               << (c.last ? c.last : "-");
        closeArchive(&archive);
    }
}

}  // namespace
