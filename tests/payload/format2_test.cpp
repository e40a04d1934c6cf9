// Archives of version 2: a content that occurs again is stored once, files may be
// LZMA, and every reader still gives each entry its own content; an entry that names
// data it may not share, or a form of a later version, is refused.
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>
#include "payload/archive_check.h"
#include "payload/entry_content.h"
#include "payload/lzma_encoder.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/jov_run.h"
#include "tests/payload/sample_archive.h"

namespace {

// Builds archives in memory from one list of entries with known repeats, in version 1 and in both
// kinds of version 2, then reads them back or damages them and compares the fault reported. One
// table of forms gives the pack options together with the results expected of them. Where a test
// that calls the reader directly changes a header or directory field, it seals the archive again
// before opening it, and each opened archive is closed at the end. The last tests run the jov
// program on files in a temporary directory and judge it by exit status, output and the files it
// leaves.
typedef std::vector<unsigned char> Bytes;

// Indexes in duplicated().
enum { TEXT = 3, ALBUM = 4, TEXT_AGAIN = 5, ALBUM_AGAIN = 6, ALBUM_COMPRESSIBLE = 7 };

// The position in this list is the entry's index in the archive, so the enum above and the bare 8
// in the damage table (other.txt) depend on this order. Insert a new entry at the end, or renumber
// both.
std::vector<PackEntry> duplicated() {
    // The two contents differ in size and in whether they may be compressed, so sharing is tried
    // on compressed data (a.txt) and on data stored as it is (b.jov).
    Bytes text = wordText(100000, 3), album = wordText(5000, 8);
    return {textEntry(0, "?Desc", "Twice"),
            textEntry(2, "?CopyFirst", "10"),
            textEntry(2, "?CopyLast", "11"),
            fileEntry(10, "a.txt", text, 1),
            fileEntry(10, "b.jov", album, 0),
            fileEntry(11, "copy of a.txt", text, 1),
            fileEntry(11, "copy of b.jov", album, 0),
            // Stored content again, but this one may be compressed: not the same entry data.
            fileEntry(11, "b.txt", album, 1),
            fileEntry(11, "other.txt", wordText(100000, 4), 1),
            textEntry(20, "Folder", ""),
            textEntry(20, "Folder\\Sub", "")};
}

// One way to pack the list, with what the tests expect of it. sharedEntries also serves as a flag:
// zero means the form stores every copy, and tests about sharing skip it.
struct Form {
    const char* name;
    PackOptions options;
    int sharedEntries;
    uint16_t method;  // of the compressed files
};

// The order counts: version 1 comes first because its archive gives the size the others are
// measured against, and other tests pick forms[1] and forms[2] as the two kinds of version 2. Two
// entries are shared in each of those, the copies of a.txt and b.jov; b.txt has the album's
// content but another method, so it keeps its own data.
const Form forms[] = {
    {"version 1", plainPackOptions, 0, PAYLOAD_FLAG_DEFLATED},
    {"version 2, deflate", {2, PACK_DEFLATE, nullptr, 0, 0}, 2, PAYLOAD_FLAG_DEFLATED},
    {"version 2, lzma", {2, PACK_LZMA, &lzmaStreaming, 0, 0}, 2, PAYLOAD_FLAG_LZMA},
};

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. After a failed
// build the test is marked as failed, but it goes on with whatever bytes were written.
Bytes build(const std::vector<PackEntry>& entries, const PackOptions& options) {
    Bytes archive;
    std::string error;
    EXPECT_EQ(0, buildArchive(entries, &archive, &error, nullptr, options)) << error;
    return archive;
}

TEST(FormatTwo, EveryReaderGivesEachEntryItsOwnContent) {
    std::vector<PackEntry> entries = duplicated();
    size_t plainSize = 0;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        Bytes bytes = build(entries, form.options);
        // Set only on the first pass, which is version 1, and kept as the baseline for the later
        // forms.
        if (!plainSize) plainSize = bytes.size();
        EXPECT_EQ(form.options.formatVersion, readLe16(bytes.data() + ARCHIVE_AT_VERSION));
        // The same bytes are read twice, first straight from memory and then through a source
        // callback, and both ways must give the same results. The source holds a pointer to bytes,
        // which therefore has to stay alive and unchanged until the archive is closed.
        for (int throughSource = 0; throughSource < 2; throughSource++) {
            PayloadArchive a;
            ASSERT_EQ(0, openArchive(&a, bytes.data(), (uint32_t)bytes.size()));
            EXPECT_EQ((uint32_t)ARCHIVE_OK, a.layoutFault);
            if (throughSource) {
                ASSERT_EQ(0, readArchiveThrough(&a, ArchiveSource{readFromBytes, &bytes}));
            }
            ArchiveCheck check;
            EXPECT_EQ(1, checkArchiveKeeping(a, nullptr, &check, nullptr, 3)) << check.fault << " " << check.entry;
            int shared = 0;
            for (int32_t i = 0; i < countEntries(a, -1); i++) {
                SCOPED_TRACE(entries[i].name);
                PayloadEntryHeader e;
                ASSERT_EQ(1, entryRecord(a, i, &e));
                shared += sharesData(e);
                // An entry that shares data carries the shared flag beside its method, so its
                // flags would not equal the method alone. Only entries that own their data are
                // compared.
                if (entries[i].mayDeflate && !sharesData(e)) {
                    EXPECT_EQ(form.method, e.flags);
                }
                expectContent(a, i, entries[i].content);
            }
            EXPECT_EQ(form.sharedEntries, shared);
            // Version 2's entry area holds each content's data once and nothing else.
            if (form.options.formatVersion == 2) {
                // Adds up the stored size of the entries that own data. The directory has to begin
                // exactly at the header size plus this sum, so a second copy, padding or a header
                // in front of an entry's data would make the two differ. The sum is 64 bits wide
                // so that it cannot wrap.
                uint64_t data = 0;
                PayloadEntryHeader e;
                for (DirectoryWalk w = beginDirectoryWalk(a); nextDirectoryRecord(a, &w, &e);)
                    if (!sharesData(e)) data += e.storedSize;
                EXPECT_EQ(PAYLOAD_HEADER_SIZE + data, readLe32(bytes.data() + ARCHIVE_AT_DIRECTORY_OFFSET));
            }
            // An album stored again is read in place where the first one lies.
            uint32_t stored;
            if (form.sharedEntries) {
                // Compares the addresses, not the bytes: equal contents at two places would not
                // pass.
                EXPECT_EQ(entryDataInPlace(a, ALBUM, &stored), entryDataInPlace(a, ALBUM_AGAIN, &stored));
            }
            closeArchive(&a);
        }
        // The text's second copy is not stored again.
        if (form.sharedEntries) {
            // The album is stored uncompressed, so leaving out its second copy saves 5000 bytes by
            // itself. The archive must shrink by more than that.
            EXPECT_LT(bytes.size() + 5000, plainSize);
        }
    }
}


// One field changed in an otherwise good archive, and the fault expected for it. With entry -1 the
// field is an offset from the start of the archive, otherwise from the start of that entry's
// directory record.
struct Damage {
    const char* name;
    int version;  // of the archive damaged
    int32_t entry;
    int field;    // of its directory record
    uint32_t value;
    int fault;    // of the check
    // The entry the check names, or -1 where the archive is refused as a whole. In the table, bad
    // sharing and unknown versions give -1, while a bad flag in a record gives that record's
    // index.
    int32_t faultEntry;
};

// A sharing entry must point to an earlier one that owns its data and agrees in size, CRC and
// method. Entry 5 (TEXT_AGAIN) rightly points to 3, so pointing it to 5 or 8 breaks the order, and
// giving it the size 99999 breaks the match with the 100000 bytes of entry 3.
const Damage damages[] = {
    {"shares its own data", 2, TEXT_AGAIN, ENTRY_AT_SHARED_WITH, TEXT_AGAIN, ARCHIVE_BAD_SHARED, -1},
    {"shares a later entry's data", 2, TEXT_AGAIN, ENTRY_AT_SHARED_WITH, 8, ARCHIVE_BAD_SHARED, -1},
    {"shares data another entry shares", 2, ALBUM_AGAIN, ENTRY_AT_SHARED_WITH, TEXT_AGAIN, ARCHIVE_BAD_SHARED, -1},
    {"shares data of another size", 2, TEXT_AGAIN, ENTRY_AT_UNPACKED_SIZE, 99999, ARCHIVE_BAD_SHARED, -1},
    {"shares data with another CRC", 2, TEXT_AGAIN, ENTRY_AT_CONTENT_CRC, 1, ARCHIVE_BAD_SHARED, -1},
    {"shares data of another method", 2, ALBUM_AGAIN, ENTRY_AT_FLAGS, PAYLOAD_FLAG_SHARED | PAYLOAD_FLAG_DEFLATED,
     ARCHIVE_BAD_SHARED, -1},
    {"sharing out of range", 2, TEXT_AGAIN, ENTRY_AT_SHARED_WITH, 0xFFFFFFFF, ARCHIVE_BAD_SHARED, -1},
    {"a later version", 2, -1, ARCHIVE_AT_VERSION, 3, ARCHIVE_BAD_VERSION, -1},
    {"a directory stored in an unknown way", 2, -1, ARCHIVE_AT_DIRECTORY_METHOD, 3, ARCHIVE_BAD_VERSION, -1},
    {"version 1 knows no sharing", 1, ALBUM, ENTRY_AT_FLAGS, PAYLOAD_FLAG_SHARED, ARCHIVE_BAD_ENTRY_READ, ALBUM},
    {"version 1 knows no LZMA", 1, ALBUM, ENTRY_AT_FLAGS, PAYLOAD_FLAG_LZMA, ARCHIVE_BAD_ENTRY_READ, ALBUM},
    {"version 1 knows no branch conversion", 1, ALBUM, ENTRY_AT_FLAGS, PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_X86,
     ARCHIVE_BAD_ENTRY_READ, ALBUM},
    {"branches converted before deflate", 2, 8, ENTRY_AT_FLAGS, PAYLOAD_FLAG_DEFLATED | PAYLOAD_FLAG_X86,
     ARCHIVE_BAD_ENTRY_READ, 8},
};

TEST(FormatTwo, RefusesWhatItDoesNotKnow) {
    PackOptions plainDirectory = forms[1].options;
    // With a plain directory the records lie in the archive as they are, so a field can be
    // overwritten in place. In a deflated one the same write would only spoil the stream.
    plainDirectory.plainDirectory = 1;
    const Bytes plain = build(duplicated(), plainPackOptions), two = build(duplicated(), plainDirectory);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes b = d.version == 1 ? plain : two;
        unsigned char* at = b.data() + (d.entry < 0 ? 0 : directoryRecordAt(b, d.entry)) + d.field;
        // These three fields are 16 bits wide. Writing 32 bits would also change the two bytes
        // after them, and the test would no longer be about one field.
        if (d.field == ENTRY_AT_FLAGS || d.field == ARCHIVE_AT_VERSION || d.field == ARCHIVE_AT_DIRECTORY_METHOD)
            writeLe16(at, (uint16_t)d.value);
        else writeLe32(at, d.value);
        // Sealed after the change, so that the fault found is that of the changed field and not of
        // a seal that no longer fits.
        sealArchive(b);
        PayloadArchive a;
        int unopened = openArchive(&a, b.data(), (uint32_t)b.size());
        // Only an unknown version or directory method makes openArchive itself fail, with exactly
        // 1. For the other damages it returns 0, so a caller has to look at the layout fault or
        // run the check as well.
        EXPECT_EQ(d.fault == ARCHIVE_BAD_VERSION, unopened);
        ArchiveCheck check;
        EXPECT_EQ(0, checkArchiveKeeping(a, nullptr, &check, nullptr, 2));
        EXPECT_EQ(d.fault, check.fault);
        EXPECT_EQ(d.faultEntry, check.entry);
        // Nothing is found in an archive whose directory cannot be trusted.
        if (d.fault == ARCHIVE_BAD_SHARED) {
            EXPECT_EQ(-1, findEntry(a, -1, "a.txt"));
            // The entry asked for is not the damaged one: one bad sharing record closes the whole
            // directory, even to entries that are sound themselves.
            EXPECT_EQ(nullptr, readEntry(a, TEXT, nullptr, 0, nullptr));
        }
        closeArchive(&a);
    }
}

// Converted code is decoded whole: its size is held to the packer's piece, so that a
// lying record cannot ask for a large buffer.
TEST(FormatTwo, ConvertedCodeIsNoLargerThanAPiece) {
    PayloadEntryHeader e = {};
    e.storedSize = 1000;
    struct Case { uint16_t flags; uint32_t unpacked; int possible; };
    // The limit is inclusive and belongs to the conversion: one byte more is refused with the x86
    // flag but possible for LZMA alone, from the same 1000 stored bytes. The last two rows show
    // that conversion goes only with LZMA, whatever the sizes; even 1000 bytes stored as 1000 are
    // refused.
    const Case cases[] = {
        {PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_X86, PAYLOAD_X86_MOST, 1},
        {PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_X86, PAYLOAD_X86_MOST + 1, 0},
        {PAYLOAD_FLAG_LZMA, PAYLOAD_X86_MOST + 1, 1},
        {PAYLOAD_FLAG_DEFLATED | PAYLOAD_FLAG_X86, 2000, 0},
        {PAYLOAD_FLAG_X86, 1000, 0},
    };
    for (const Case& c : cases) {
        e.flags = c.flags;
        e.unpackedSize = c.unpacked;
        EXPECT_EQ(c.possible, sizesPossible(e)) << c.flags << " " << c.unpacked;
    }
}

TEST(FormatTwo, DataMayNotReachIntoTheDirectory) {
    PackOptions plainDirectory = forms[1].options;
    plainDirectory.plainDirectory = 1;
    Bytes b = build(duplicated(), plainDirectory);
    uint32_t directory = readLe32(b.data() + ARCHIVE_AT_DIRECTORY_OFFSET);
    uint32_t record = directoryRecordAt(b, TEXT);
    // The first offset makes the data end one byte inside the directory: offset plus stored size
    // comes to directory + 1. It is the smallest overlap there can be, so it catches a bound that
    // is off by one.
    for (uint32_t at : {directory - readLe32(b.data() + record + ENTRY_AT_STORED_SIZE) + 1, 41u}) {
        SCOPED_TRACE(at);
        Bytes damaged = b;
        writeLe32(damaged.data() + record + ENTRY_AT_HEADER_OFFSET, at);
        sealArchive(damaged);
        PayloadArchive a;
        openArchive(&a, damaged.data(), (uint32_t)damaged.size());
        // The fault is read from the archive because the return value of openArchive does not tell
        // of bad bounds.
        EXPECT_EQ((uint32_t)ARCHIVE_BAD_BOUNDS, a.layoutFault);
        closeArchive(&a);
    }
}

// A copy has no bytes of its own, so damage aimed at the copy lands in the data of the first
// entry. The check names that entry (3, not 5), and reading the copy fails as well.
TEST(FormatTwo, DamageToSharedDataIsNamedAtTheFirstEntry) {
    for (const Form& form : forms) {
        if (!form.sharedEntries) continue;
        SCOPED_TRACE(form.name);
        Bytes b = build(duplicated(), form.options);
        damageEntryData(b, TEXT_AGAIN, 0x10);
        PayloadArchive a;
        // Opening still succeeds, since the directory is whole; the damage shows only when the
        // data is read.
        ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
        ArchiveCheck check;
        EXPECT_EQ(0, checkArchiveKeeping(a, nullptr, &check, nullptr, 2));
        EXPECT_EQ(TEXT, check.entry);
        EXPECT_NE(ARCHIVE_OK, check.fault);
        EXPECT_NE(0, streamEntry(a, TEXT_AGAIN, nullptr));
        closeArchive(&a);
    }
}

// Version 2 deflates its directory, whatever the entries' method; its records unpack to
// the very bytes the plain form holds.
TEST(FormatTwo, TheDirectoryIsDeflated) {
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        PackOptions plainDirectory = form.options;
        // Has no effect in version 1, where both builds must come out byte for byte the same.
        plainDirectory.plainDirectory = 1;
        const Bytes packed = build(duplicated(), form.options), plain = build(duplicated(), plainDirectory);
        uint16_t method = readLe16(packed.data() + ARCHIVE_AT_DIRECTORY_METHOD);
        EXPECT_EQ(form.options.formatVersion == 2 ? PAYLOAD_FLAG_DEFLATED : 0, method);
        EXPECT_EQ(0, readLe16(plain.data() + ARCHIVE_AT_DIRECTORY_METHOD));
        PayloadArchive a, b;
        ASSERT_EQ(0, openArchive(&a, packed.data(), (uint32_t)packed.size()));
        ASSERT_EQ(0, openArchive(&b, plain.data(), (uint32_t)plain.size()));
        uint32_t at = readLe32(plain.data() + ARCHIVE_AT_DIRECTORY_OFFSET);
        // The directory is the last part of the archive, so its records run from its offset to the
        // end.
        Bytes records(plain.begin() + at, plain.end());
        if (method) {
            // Deflating must save more than half the size of the records, not just a few bytes.
            EXPECT_LT(packed.size() + records.size() / 2, plain.size());
            ASSERT_NE(nullptr, a.unpackedDirectory);
            EXPECT_TRUE(Bytes(a.unpackedDirectory, a.unpackedDirectory + records.size()) == records);
            EXPECT_EQ(records.size(), readLe32(packed.data() + ARCHIVE_AT_DIRECTORY_UNPACKED));
        } else {
            EXPECT_TRUE(packed == plain);
        }
        for (int32_t i = 0; i < countEntries(b, -1); i++) {
            PayloadEntryHeader x, y;
            ASSERT_EQ(1, entryRecord(a, i, &x));
            ASSERT_EQ(1, entryRecord(b, i, &y));
            EXPECT_STREQ(y.name, x.name);
            // The offsets agree because the entry data lies before the directory and does not move
            // when the directory's form changes.
            EXPECT_EQ(y.dataOffset, x.dataOffset);
        }
        EXPECT_EQ(1, validateArchive(a, nullptr));
        closeArchive(&a);
        closeArchive(&b);
    }
}

// A compressed directory that does not unpack to its size and CRC is refused with its
// own fault, before any of its records is used: nothing is found and the check fails.
TEST(FormatTwo, ADamagedCompressedDirectoryIsRefused) {
    struct DirectoryDamage {
        const char* name;
        void (*damage)(Bytes& b);
        int fault;
    };
    // Each row spoils one thing in a good version 2 archive. LZMA is a known method for files but
    // not for the directory, hence the version fault. With method 0 the deflated stream is taken
    // for records and nothing is unpacked, so the fault is one of bounds and not of the directory.
    const DirectoryDamage damages[] = {
        {"a byte of its stream changed",
         [](Bytes& b) { b[readLe32(b.data() + ARCHIVE_AT_DIRECTORY_OFFSET) + 20] ^= 0x10; }, ARCHIVE_BAD_DIRECTORY},
        {"its stream cut short",
         [](Bytes& b) { writeLe32(b.data() + ARCHIVE_AT_DIRECTORY_SIZE, readLe32(b.data() + ARCHIVE_AT_DIRECTORY_SIZE) - 3); },
         ARCHIVE_BAD_DIRECTORY},
        {"one byte more unpacked",
         [](Bytes& b) { writeLe32(b.data() + ARCHIVE_AT_DIRECTORY_UNPACKED, readLe32(b.data() + ARCHIVE_AT_DIRECTORY_UNPACKED) + 1); },
         ARCHIVE_BAD_DIRECTORY},
        {"one byte less unpacked",
         [](Bytes& b) { writeLe32(b.data() + ARCHIVE_AT_DIRECTORY_UNPACKED, readLe32(b.data() + ARCHIVE_AT_DIRECTORY_UNPACKED) - 1); },
         ARCHIVE_BAD_DIRECTORY},
        {"nothing unpacked", [](Bytes& b) { writeLe32(b.data() + ARCHIVE_AT_DIRECTORY_UNPACKED, 0); }, ARCHIVE_BAD_DIRECTORY},
        {"more than its stream could give",
         [](Bytes& b) { writeLe32(b.data() + ARCHIVE_AT_DIRECTORY_UNPACKED, PAYLOAD_MAX_DIRECTORY); }, ARCHIVE_BAD_DIRECTORY},
        {"more than any directory",
         [](Bytes& b) { writeLe32(b.data() + ARCHIVE_AT_DIRECTORY_UNPACKED, 0xFFFFFFF0u); }, ARCHIVE_BAD_DIRECTORY},
        {"another CRC", [](Bytes& b) { b[ARCHIVE_AT_DIRECTORY_CRC] ^= 1; }, ARCHIVE_BAD_DIRECTORY},
        {"a method not known for it", [](Bytes& b) { writeLe16(b.data() + ARCHIVE_AT_DIRECTORY_METHOD, PAYLOAD_FLAG_LZMA); },
         ARCHIVE_BAD_VERSION},
        {"stored, as records", [](Bytes& b) { writeLe16(b.data() + ARCHIVE_AT_DIRECTORY_METHOD, 0); }, ARCHIVE_BAD_BOUNDS},
    };
    for (const Form& form : {forms[1], forms[2]}) {
        const Bytes good = build(duplicated(), form.options);
        ASSERT_EQ(PAYLOAD_FLAG_DEFLATED, readLe16(good.data() + ARCHIVE_AT_DIRECTORY_METHOD));
        for (const DirectoryDamage& d : damages) {
            SCOPED_TRACE(std::string(form.name) + ": " + d.name);
            Bytes b = good;
            d.damage(b);
            sealArchive(b);
            PayloadArchive a;
            EXPECT_EQ(d.fault == ARCHIVE_BAD_VERSION, openArchive(&a, b.data(), (uint32_t)b.size()));
            EXPECT_EQ((uint32_t)d.fault, a.layoutFault);
            // A failed unpacking must leave no buffer behind, neither a partial one nor one of the
            // wrong size.
            EXPECT_EQ(nullptr, a.unpackedDirectory);
            EXPECT_EQ(-1, findEntry(a, -1, "a.txt"));
            EXPECT_EQ(0, countEntries(a, -1));
            ArchiveCheck check;
            EXPECT_EQ(0, checkArchiveKeeping(a, nullptr, &check, nullptr, 2));
            EXPECT_EQ(d.fault, check.fault);
            closeArchive(&a);
        }
    }
    // Version 1 reads none of the three fields.
    Bytes one = build(duplicated(), plainPackOptions);
    // In version 2 this method is refused with a version fault, as in the table above. Here the
    // archive must open and pass validation.
    writeLe16(one.data() + ARCHIVE_AT_DIRECTORY_METHOD, PAYLOAD_FLAG_LZMA);
    writeLe32(one.data() + ARCHIVE_AT_DIRECTORY_UNPACKED, 12345);
    sealArchive(one);
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, one.data(), (uint32_t)one.size()));
    EXPECT_EQ(1, validateArchive(a, nullptr));
    closeArchive(&a);
}

struct JovFormat : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X's.
        char pattern[] = "/tmp/jov-format-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        Bytes text = wordText(30000, 2);
        writeFile(dir + "/a.txt", std::string(text.begin(), text.end()));
        // Both files are packed from the same source, so b.txt repeats a.txt. The property is
        // entry 0 and a.txt entry 1, which is why the listing shows the shared data of b.txt as
        // "=1".
        writeFile(dir + "/m.txt", "property 0 ?Desc = Twice\n"
                                  "file 10 a.txt = a.txt\n"
                                  "file 10 b.txt = a.txt\n");
    }
    void TearDown() override { system(("rm -rf " + dir).c_str()); }
    // The archive jov packs with these manifest lines first and these arguments.
    JovRun pack(const std::string& lines, const std::string& arguments) {
        writeFile(dir + "/m2.txt", lines + readFile(dir + "/m.txt"));
        return jov("pack --no-check " + dir + "/m2.txt -o " + dir + "/a.bin " + arguments);
    }
};

TEST_F(JovFormat, ManifestLinesAndOptionsChooseTheForm) {
    // The form can be chosen in the manifest, by options or not at all, which gives version 1 with
    // deflate. The last row sets both, and the options win over the manifest. A null secondData
    // means that nothing is shared, so there is no reference to look for.
    struct Choice {
        const char* lines;
        const char* arguments;
        int version;
        const char* kind;        // of a.txt in jov list --raw
        const char* secondData;  // stored bytes of b.txt
    } choices[] = {
        {"", "", 1, "deflated", nullptr},
        {"format 2\n", "", 2, "deflated", "=1"},
        {"", "--format 2 --compression lzma", 2, "lzma", "=1"},
        {"format 2\ncompression lzma\n", "", 2, "lzma", "=1"},
        {"format 2\ncompression lzma\n", "--format 1 --compression deflate", 1, "deflated", nullptr},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(std::string(c.lines) + c.arguments);
        JovRun run = pack(c.lines, c.arguments);
        ASSERT_EQ(0, run.status) << run.output;
        std::string archive = readFile(dir + "/a.bin");
        EXPECT_EQ(c.version, archive[ARCHIVE_AT_VERSION]);
        JovRun list = jov("list --raw " + dir + "/a.bin");
        EXPECT_NE(std::string::npos, list.output.find(std::string(" ") + c.kind + " ")) << list.output;
        if (c.secondData) {
            EXPECT_NE(std::string::npos, list.output.find(c.secondData)) << list.output;
        }
        EXPECT_EQ(0, jov("verify " + dir + "/a.bin").status);
        // The directory is named after version and kind, such as out2deflated. Rows that agree in
        // both use the same one, so the second LZMA row extracts over the files of the first.
        JovRun extract = jov("extract --quiet " + dir + "/a.bin " + dir + "/out" + std::to_string(c.version) +
                             c.kind);
        EXPECT_EQ(0, extract.status) << extract.output;
        // Compares b.txt, since in version 2 it is the entry without data of its own.
        EXPECT_EQ(readFile(dir + "/a.txt"), readFile(dir + "/out" + std::to_string(c.version) + c.kind + "/b.txt"));
    }
}

TEST_F(JovFormat, VerifyNamesADamagedDirectory) {
    ASSERT_EQ(0, pack("format 2\n", "").status);
    std::string b = readFile(dir + "/a.bin");
    ASSERT_EQ(PAYLOAD_FLAG_DEFLATED, readLe16((const unsigned char*)b.data() + ARCHIVE_AT_DIRECTORY_METHOD));
    // The archive is not sealed again here, yet both commands have to name the directory as the
    // cause.
    b[ARCHIVE_AT_DIRECTORY_CRC] ^= 1;
    writeFile(dir + "/bad.bin", b);
    for (const char* command : {"verify", "list"}) {
        JovRun run = jov(std::string(command) + " " + dir + "/bad.bin");
        EXPECT_EQ(1, run.status) << command;
        EXPECT_NE(std::string::npos, run.output.find("the directory does not unpack to its size and CRC"))
            << command << ": " << run.output;
    }
}

TEST_F(JovFormat, RefusesFormsItCannotWrite) {
    struct Refusal {
        const char* lines;
        const char* arguments;
        int status;
        const char* says;
    } refusals[] = {
        {"", "--format 3", 2, "unknown format (1 or 2): '3'"},
        {"", "--compression bzip2", 2, "unknown compression (deflate or lzma)"},
        {"", "--compression lzma", 1, "LZMA needs format version 2"},
        {"format two\n", "", 1, "m2.txt:1: unknown format (1 or 2): 'two'"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.lines) + r.arguments);
        JovRun run = pack(r.lines, r.arguments);
        EXPECT_EQ(r.status, run.status);
        EXPECT_NE(std::string::npos, run.output.find(r.says)) << run.output;
        // No pack in this test succeeds and each test has a fresh directory, so an archive found
        // here would come from a refused run.
        EXPECT_FALSE(exists(dir + "/a.bin"));
    }
}

}  // namespace
