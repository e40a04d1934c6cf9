// Hand-corrupted archives: each corruption and the answer it must get. Every
// operation is also run over each one, so that the sanitizer build catches any
// read outside the block.
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>
#include <vector>
#include "payload/ahead_store.h"
#include "payload/archive_check.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

uint32_t crcOf(const unsigned char* p, size_t n) { return (uint32_t)crc32(crc32(0, Z_NULL, 0), p, (uInt)n); }

// Finds the record of entry index by stepping over the ones before it, each as long as its own
// headerLength says. Nothing is bounds-checked, so the directory offset and the earlier records
// must still be sound when this is called: a corruption that breaks a record's length can no
// longer reach the records after it.
uint32_t directoryAt(const Bytes& b, int32_t index) {
    uint32_t at = readLe32(b.data() + ARCHIVE_AT_DIRECTORY_OFFSET);
    while (index-- > 0) at += readLe32(b.data() + at + ENTRY_AT_HEADER_LENGTH);
    return at;
}
// Sets a field in the directory record of entry index (the copy the reader uses).
void setRecord32(Bytes& b, int32_t index, int field, uint32_t value) {
    writeLe32(b.data() + directoryAt(b, index) + field, value);
}
uint32_t record32(const Bytes& b, int32_t index, int field) {
    return readLe32(b.data() + directoryAt(b, index) + field);
}
// An entry's data follows directly after its own header in the entry area, so the first data byte
// is at headerOffset + headerLength, both read from the directory record.
uint32_t dataAt(const Bytes& b, int32_t index) {
    return record32(b, index, ENTRY_AT_HEADER_OFFSET) + record32(b, index, ENTRY_AT_HEADER_LENGTH);
}
// Makes the archive CRC match again, so that a corruption reaches the entry pass.
void resealArchive(Bytes& b) { writeLe32(b.data() + ARCHIVE_AT_CRC, crcOf(b.data() + 22, b.size() - 22)); }
void setHeader32(Bytes& b, int field, uint32_t value) { writeLe32(b.data() + field, value); }

// Indexes in sampleEntries().
enum { DESC = 0, EULA = 3, ALBUM = 4, PROGRAM = 7, EXACT = 12 };

// Calls the reader's operations on an archive in whatever state the corruption left it. Most
// results are ignored, because the point is that no call reads outside the block. The loop runs
// from -1 to n inclusive to try one index below and one above the valid range; with a refused
// directory n is 0, which leaves just -1 and 0.
void exerciseEverything(const PayloadArchive& a) {
    int32_t n = countEntries(a, -1);
    for (int32_t i = -1; i <= n; i++) {
        const char* name = nullptr;
        uint32_t size;
        uint16_t flags;
        uint64_t time;
        // The name length is a 16-bit field, so a name that ends inside its record is shorter than
        // 65536.
        if (entryInfo(a, i, &name, &size, &flags, &time) == 0) {
            EXPECT_LT(strlen(name), 65536u);
        }
        entryDataInPlace(a, i, &size);
        int ok;
        // For an entry that cannot be read this passes null on to freeEntryData, so that case is
        // exercised too.
        freeEntryData(readEntry(a, i, &size, READ_APPEND_NUL, &ok));
        verifyEntry(a, i);
    }
    findEntry(a, -1, "?missing");
    nthEntry(a, 21, 1);
    // A text handed out must have its NUL inside the block, hence a length below the archive's
    // size.
    if (const char* text = propertyText(a, 0, "?Desc")) {
        EXPECT_LT(strlen(text), a.size);
    }
    requiredInstallSize(a, 2);
    validateArchive(a, nullptr);
}

// Opening and checking give separate answers. In the table openArchive refuses only a wrong magic
// or version; an archive with bad bounds still opens, and the check reports the fault. The entry
// is -1 unless the verdict is about one entry's data.
struct Corruption {
    const char* what;
    void (*apply)(Bytes& b);
    int opens;       // openArchive's answer
    int fault;       // checkArchive's verdict
    int32_t entry;   // the entry it names, or -1
};

// The rows follow the order in which faults take precedence: magic and version, then bounds, then
// the archive CRC, then the entries. A changed directory record also spoils the archive CRC, so a
// row aimed at the entry pass must call resealArchive last, after all its edits. Bounds rows need
// no reseal, because bounds are reported before the CRC.
const Corruption corruptions[] = {
    {"untouched", [](Bytes&) {}, 0, ARCHIVE_OK, -1},
    {"magic", [](Bytes& b) { b[9] = '?'; }, 1, ARCHIVE_BAD_MAGIC, -1},
    {"version 3", [](Bytes& b) { writeLe16(b.data() + ARCHIVE_AT_VERSION, 3); }, 1, ARCHIVE_BAD_VERSION, -1},
    {"version 0 is still understood", [](Bytes& b) { writeLe16(b.data() + ARCHIVE_AT_VERSION, 0); }, 0,
     ARCHIVE_OK, -1},
    {"cut inside the header", [](Bytes& b) { b.resize(30); }, 0, ARCHIVE_BAD_BOUNDS, -1},
    {"cut to the magic", [](Bytes& b) { b.resize(10); }, 0, ARCHIVE_BAD_BOUNDS, -1},
    {"archiveSize past the block", [](Bytes& b) { b.pop_back(); }, 0, ARCHIVE_BAD_BOUNDS, -1},
    {"archiveSize huge", [](Bytes& b) { setHeader32(b, ARCHIVE_AT_SIZE, 0xFFFFFFFF); }, 0, ARCHIVE_BAD_BOUNDS, -1},
    {"directoryOffset past the end",
     [](Bytes& b) { setHeader32(b, ARCHIVE_AT_DIRECTORY_OFFSET, (uint32_t)b.size() + 1); }, 0,
     ARCHIVE_BAD_BOUNDS, -1},
    {"directoryOffset inside the header", [](Bytes& b) { setHeader32(b, ARCHIVE_AT_DIRECTORY_OFFSET, 8); }, 0,
     ARCHIVE_BAD_BOUNDS, -1},
    {"directorySize past the end",
     [](Bytes& b) { setHeader32(b, ARCHIVE_AT_DIRECTORY_SIZE, readLe32(b.data() + ARCHIVE_AT_DIRECTORY_SIZE) + 1); },
     0, ARCHIVE_BAD_BOUNDS, -1},
    {"directoryOffset + directorySize wraps",
     [](Bytes& b) { setHeader32(b, ARCHIVE_AT_DIRECTORY_SIZE, 0xFFFFFFF0); }, 0, ARCHIVE_BAD_BOUNDS, -1},
    {"entryCount huge", [](Bytes& b) { setHeader32(b, ARCHIVE_AT_ENTRY_COUNT, 0xFFFFFFFF); }, 0,
     ARCHIVE_BAD_BOUNDS, -1},
    {"entryCount one too many",
     [](Bytes& b) { setHeader32(b, ARCHIVE_AT_ENTRY_COUNT, readLe32(b.data() + ARCHIVE_AT_ENTRY_COUNT) + 1); },
     0, ARCHIVE_BAD_BOUNDS, -1},
    {"entryCount one too few: a shorter archive that still holds",
     [](Bytes& b) {
         // The last record stays in the directory but is no longer counted, so counted records
         // need not fill the directory. One record too many, in the row above, has nothing to read
         // and fails.
         setHeader32(b, ARCHIVE_AT_ENTRY_COUNT, readLe32(b.data() + ARCHIVE_AT_ENTRY_COUNT) - 1);
         resealArchive(b);
     },
     0, ARCHIVE_OK, -1},
    {"headerLength 0 stride", [](Bytes& b) { setRecord32(b, 1, ENTRY_AT_HEADER_LENGTH, 0); }, 0,
     ARCHIVE_BAD_BOUNDS, -1},
    {"headerLength past the directory", [](Bytes& b) { setRecord32(b, 2, ENTRY_AT_HEADER_LENGTH, 0x7FFFFFFF); },
     0, ARCHIVE_BAD_BOUNDS, -1},
    {"nameLength disagrees with headerLength",
     [](Bytes& b) { writeLe16(b.data() + directoryAt(b, 1) + ENTRY_AT_NAME_LENGTH, 200); }, 0,
     ARCHIVE_BAD_BOUNDS, -1},
    {"nameLength 0",
     [](Bytes& b) {
         // The record is shortened together with its name. With headerLength left alone this would
         // repeat the disagreement tested in the row above instead of testing an empty name.
         writeLe16(b.data() + directoryAt(b, 1) + ENTRY_AT_NAME_LENGTH, 0);
         setRecord32(b, 1, ENTRY_AT_HEADER_LENGTH, 40);
     },
     0, ARCHIVE_BAD_BOUNDS, -1},
    {"name without its NUL",
     [](Bytes& b) {
         // The name comes last in its record, so its NUL is the byte at headerLength - 1.
         uint32_t at = directoryAt(b, DESC);
         b[at + record32(b, DESC, ENTRY_AT_HEADER_LENGTH) - 1] = 'x';
     },
     0, ARCHIVE_BAD_BOUNDS, -1},
    {"last name without its NUL",
     [](Bytes& b) { b.back() = 'x'; }, 0, ARCHIVE_BAD_BOUNDS, -1},
    {"headerOffset past the entry area", [](Bytes& b) { setRecord32(b, EULA, ENTRY_AT_HEADER_OFFSET, 0xFFFFFF00); },
     0, ARCHIVE_BAD_BOUNDS, -1},
    {"headerOffset inside the archive header", [](Bytes& b) { setRecord32(b, DESC, ENTRY_AT_HEADER_OFFSET, 2); }, 0,
     ARCHIVE_BAD_BOUNDS, -1},
    {"storedSize into the directory",
     [](Bytes& b) { setRecord32(b, PROGRAM, ENTRY_AT_STORED_SIZE, (uint32_t)b.size()); }, 0, ARCHIVE_BAD_BOUNDS, -1},
    {"storedSize wraps the data end", [](Bytes& b) { setRecord32(b, PROGRAM, ENTRY_AT_STORED_SIZE, 0xFFFFFFF0); },
     0, ARCHIVE_BAD_BOUNDS, -1},
    {"a data byte", [](Bytes& b) { b[dataAt(b, EXACT) + 5] ^= 1; }, 0, ARCHIVE_BAD_CRC, -1},
    {"reserved header byte after the CRC field", [](Bytes& b) { b[34] = 1; }, 0, ARCHIVE_BAD_CRC, -1},
    {"reserved header byte before the CRC field", [](Bytes& b) { b[12] = 1; }, 0, ARCHIVE_OK, -1},
    {"archiveCrc itself", [](Bytes& b) { b[ARCHIVE_AT_CRC + 3] ^= 0x01; }, 0, ARCHIVE_BAD_CRC, -1},
    {"unknown flags",
     [](Bytes& b) {
         // Flags are a 16-bit field; setRecord32 would overwrite the two bytes after it as well.
         writeLe16(b.data() + directoryAt(b, ALBUM) + ENTRY_AT_FLAGS, 2);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, ALBUM},
    {"stored entry larger than its unpackedSize",
     [](Bytes& b) {
         setRecord32(b, ALBUM, ENTRY_AT_UNPACKED_SIZE, record32(b, ALBUM, ENTRY_AT_STORED_SIZE) - 1);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, ALBUM},
    {"deflated entry producing more than unpackedSize",
     [](Bytes& b) {
         // The content is 7381 bytes long, so 7380 is one too few and the 7382 of the next row one
         // too many. Both must fail, as the inflated size has to match exactly.
         setRecord32(b, EULA, ENTRY_AT_UNPACKED_SIZE, 7380);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, EULA},
    {"deflated entry producing less than unpackedSize",
     [](Bytes& b) {
         setRecord32(b, EULA, ENTRY_AT_UNPACKED_SIZE, 7382);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, EULA},
    {"deflated entry claiming a size no stream can reach",
     [](Bytes& b) {
         // Deflate expands by little more than a thousand to one, so the few stored bytes of this
         // entry cannot yield 4 GiB.
         setRecord32(b, EULA, ENTRY_AT_UNPACKED_SIZE, 0xFFFFFFFF);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, EULA},
    {"deflate stream that ends while input is left",
     [](Bytes& b) {
         // The extra input byte lies just past the entry's data but still before the directory, so
         // the bounds hold and the fault shows only when the stream ends with one byte unused.
         setRecord32(b, EULA, ENTRY_AT_STORED_SIZE, record32(b, EULA, ENTRY_AT_STORED_SIZE) + 1);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, EULA},
    {"deflate stream cut short",
     [](Bytes& b) {
         setRecord32(b, PROGRAM, ENTRY_AT_STORED_SIZE, record32(b, PROGRAM, ENTRY_AT_STORED_SIZE) / 2);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, PROGRAM},
    {"invalid deflate block type",
     [](Bytes& b) {
         // The lowest bit of a deflate stream marks the last block and the next two give the block
         // type. Setting both with 0x06 makes type 3, which the format reserves as an error.
         b[dataAt(b, EULA)] |= 0x06;
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, EULA},
    {"contentCrc of a stored entry",
     [](Bytes& b) {
         // The data still reads in full here; only its checksum disagrees, which is why the
         // verdict is a CRC fault and not a read fault.
         setRecord32(b, EXACT, ENTRY_AT_CONTENT_CRC, record32(b, EXACT, ENTRY_AT_CONTENT_CRC) ^ 1);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_CRC, EXACT},
    {"contentCrc of a deflated entry",
     [](Bytes& b) {
         setRecord32(b, PROGRAM, ENTRY_AT_CONTENT_CRC, 0);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_CRC, PROGRAM},
    {"two entries at fault: the first in archive order is named",
     [](Bytes& b) {
         // The later entry is damaged as well, so a check that shares entries among threads may
         // meet either fault first. It must still name EULA, index 3, and not PROGRAM, index 7.
         setRecord32(b, PROGRAM, ENTRY_AT_CONTENT_CRC, 0);
         setRecord32(b, EULA, ENTRY_AT_UNPACKED_SIZE, 7380);
         resealArchive(b);
     },
     0, ARCHIVE_BAD_ENTRY_READ, EULA},
    {"an entry at fault in an archive whose CRC is wrong: the archive CRC is named",
     [](Bytes& b) { setRecord32(b, PROGRAM, ENTRY_AT_CONTENT_CRC, 0); }, 0, ARCHIVE_BAD_CRC, -1},
};

TEST(CorruptArchive, EachCorruptionGetsItsAnswer) {
    const Bytes good = sampleArchive();
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.what);
        // Each corruption starts from a fresh copy, so that no damage carries over to the next
        // row.
        Bytes b = good;
        c.apply(b);
        // An exact-size copy, so any read past the block is a heap overflow.
        unsigned char* block = (unsigned char*)malloc(b.size());
        memcpy(block, b.data(), b.size());
        PayloadArchive a;
        EXPECT_EQ(c.opens, openArchive(&a, block, (uint32_t)b.size()));
        ArchiveCheck check;
        EXPECT_EQ(c.fault == ARCHIVE_OK, checkArchive(a, nullptr, &check));
        EXPECT_EQ(c.fault, check.fault);
        EXPECT_EQ(c.entry, check.entry);
        EXPECT_EQ(c.fault == ARCHIVE_OK, validateArchive(a, nullptr));
        // However the work is shared out, the answer is the same, and a failed check
        // keeps nothing for the copy.
        for (unsigned threads : {1u, 3u, 8u}) {
            AheadStore kept;
            // The store covers stages 0 to 30 with a budget of 1 MiB, and opening it must succeed
            // even for an archive whose directory was refused.
            ASSERT_EQ(0, openAheadStore(&kept, a, 0, 30, 1 << 20));
            EXPECT_EQ(c.fault == ARCHIVE_OK, checkArchiveKeeping(a, nullptr, &check, &kept, threads));
            EXPECT_EQ(c.fault, check.fault) << threads;
            EXPECT_EQ(c.entry, check.entry) << threads;
            if (c.fault != ARCHIVE_OK) {
                // Content kept before the fault was found has to be released again, which shows as
                // the whole budget being free.
                EXPECT_EQ(1u << 20, kept.budgetLeft.load()) << threads;
                for (uint32_t i = 0; i < a.entryCount; i++) EXPECT_EQ(nullptr, takeAheadContent(&kept, (int32_t)i)) << i;
            }
            closeAheadStore(&kept);
        }
        // A refused directory makes the archive look empty to lookups, so callers get no entries
        // instead of wrong ones.
        if (c.fault == ARCHIVE_BAD_BOUNDS || c.opens) {
            EXPECT_EQ(0, a.directoryGood);
            EXPECT_EQ(0, countEntries(a, -1));
            EXPECT_EQ(-1, findEntry(a, -1, "?Desc"));
            EXPECT_EQ(nullptr, propertyText(a, 0, "?Desc"));
        }
        // Only read faults belong here. An entry with a wrong content CRC still gives its data, as
        // the next test shows.
        if (c.fault == ARCHIVE_BAD_ENTRY_READ) {
            EXPECT_EQ(nullptr, readEntry(a, c.entry, nullptr, 0, nullptr));
            EXPECT_EQ(0, verifyEntry(a, c.entry));
        }
        exerciseEverything(a);
        // The archive reads from the block, so it is closed before the block is freed.
        closeArchive(&a);
        free(block);
    }
}

TEST(CorruptArchive, WrongContentCrcStillReadsButSaysSo) {
    Bytes b = sampleArchive();
    // No reseal is needed, because opening and reading a single entry do not look at the archive
    // CRC.
    setRecord32(b, EULA, ENTRY_AT_CONTENT_CRC, 1);
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
    // Both start at values the call must change: crcOk has to drop from 1 to 0 and size has to
    // rise from 0 to 7381.
    int crcOk = 1;
    uint32_t size = 0;
    unsigned char* data = readEntry(a, EULA, &size, 0, &crcOk);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(7381u, size);
    EXPECT_EQ(0, crcOk);
    freeEntryData(data);
    // readEntry leaves the decision to its caller through crcOk, while verifyEntry counts the
    // mismatch as a failure.
    EXPECT_EQ(0, verifyEntry(a, EULA));
    closeArchive(&a);
}

TEST(CorruptArchive, PropertyWithoutNulIsNotHandedOut) {
    Bytes b = sampleArchive();
    // A property's stored content includes its closing NUL, so the last data byte is the one to
    // overwrite.
    b[dataAt(b, DESC) + record32(b, DESC, ENTRY_AT_STORED_SIZE) - 1] = 'x';
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
    EXPECT_EQ(nullptr, propertyText(a, 0, "?Desc"));
    // The refusal is for the one property: ?Date in the same archive is still handed out.
    EXPECT_NE(nullptr, propertyText(a, 0, "?Date"));
    closeArchive(&a);
}

TEST(CorruptArchive, NothingOpensWithoutABlock) {
    PayloadArchive a;
    // Even after a failed open the archive must be left in a state where later calls answer as for
    // an empty one.
    EXPECT_EQ(1, openArchive(&a, nullptr, 0));
    EXPECT_EQ(0, validateArchive(a, nullptr));
    EXPECT_EQ(0, countEntries(a, -1));
}

}  // namespace
