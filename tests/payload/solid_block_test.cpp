// Solid blocks: the compressible files of each copy stage in one LZMA stream. Every
// reader gives each entry its own content; read in order through one SolidRead the
// block is decoded once; records that do not hold together, and damaged streams, are
// refused, and jov extract writes nothing of a damaged block.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include "payload/ahead_store.h"
#include "payload/archive_check.h"
#include "payload/lzma_decoder.h"
#include "payload/lzma_encoder.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "payload/solid_read.h"
#include "tests/payload/jov_run.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Indexes in product(), and the blocks the packer makes of them.
enum {
    // These are positions in the list that product() returns, so an entry added or moved there
    // shifts them. The three properties before ?Mode take 0 to 2.
    MODE = 3, A = 4, ALBUM = 5, C = 6, BIG = 7, NOISE = 8, TWICE = 9, D = 10, TWICE_AGAIN = 11, E = 12,
    EMPTY = 13, RESOURCE = 14
};

// Stages 10 and 11 are the copy stages, set by ?CopyFirst and ?CopyLast. The tests call this again
// to get the expected contents, so two calls must give the same bytes.
std::vector<PackEntry> product() {
    Bytes twice = wordText(5000, 5);
    return {textEntry(0, "?Desc", "Solid"),
            textEntry(2, "?CopyFirst", "10"),
            textEntry(2, "?CopyLast", "11"),
            textEntry(10, "?Mode", "n"),
            fileEntry(10, "a.txt", wordText(300000, 1), 1),
            fileEntry(10, "b.jov", wordText(4000, 9), 0),      // `stored`: stays out
            fileEntry(10, "c.txt", wordText(1000, 2), 1),
            fileEntry(10, "big.txt", wordText(1300000, 3), 1),  // more than one piece to hand over
            fileEntry(10, "noise.bin", noise(300000), 1),       // would not shrink: stays out
            fileEntry(10, "twice.txt", twice, 1),               // occurs again: stays out, stored once
            fileEntry(11, "d.txt", wordText(2000, 6), 1),
            fileEntry(11, "twice again.txt", twice, 1),
            fileEntry(11, "e.txt", sampleText(100), 1),
            fileEntry(11, "empty.txt", {}, 1),
            fileEntry(1, "resource.txt", wordText(1000, 7), 1),  // no copy stage
            textEntry(20, "Folder", "")};
}

// The members need not be neighbours: last is the highest index in the block, and entries between
// head and last may lie outside it.
struct Block {
    int32_t head, last;
    std::vector<int32_t> members;  // head first
};
// The first block passes over b.jov at index 5, the second over twice again.txt at 11. The empty
// file at 13 is in neither, having no content to pack.
const Block blocks[] = {{A, BIG, {A, C, BIG}}, {D, E, {D, E}}};

// The two option sets differ only in the fourth value, which asks for solid blocks, so comparing
// their archive sizes measures the blocks alone.
const PackOptions solidOptions = {2, PACK_LZMA, &lzmaStreaming, 1, 0};
const PackOptions lzmaOptions = {2, PACK_LZMA, &lzmaStreaming, 0, 0};

Bytes build(const std::vector<PackEntry>& entries, const PackOptions& options) {
    Bytes archive;
    std::string error;
    EXPECT_EQ(0, buildArchive(entries, &archive, &error, nullptr, options)) << error;
    return archive;
}

const Bytes& solidArchive() {
    // Built on the first call and shared by the tests after it. A test that changes bytes must
    // work on a copy.
    static const Bytes archive = build(product(), solidOptions);
    return archive;
}

// The same with its directory's records as they are, for damage done to them.
const Bytes& plainSolidArchive() {
    // directoryRecordAt can only walk records that lie uncompressed in the archive, so the tests
    // that edit records start from this one.
    PackOptions plain = solidOptions;
    plain.plainDirectory = 1;
    static const Bytes archive = build(product(), plain);
    return archive;
}

// Null stands for an entry outside both blocks, which the test below takes as an expected answer.
const Block* blockOf(int32_t index) {
    for (const Block& b : blocks)
        if (std::find(b.members.begin(), b.members.end(), index) != b.members.end()) return &b;
    return nullptr;
}


// Adds up the packed bytes that a SolidRead reports through its advance hook; context must point
// to a uint64_t.
void countInput(void* context, uint32_t bytes) { *(uint64_t*)context += bytes; }


TEST(SolidBlock, HoldsTheCopyStagesCompressibleFilesOnce) {
    const Bytes& bytes = solidArchive();
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, bytes.data(), (uint32_t)bytes.size()));
    ASSERT_EQ((uint32_t)ARCHIVE_OK, a.layoutFault);
    std::vector<PackEntry> entries = product();
    for (int32_t i = 0; i < (int32_t)entries.size(); i++) {
        SCOPED_TRACE(entries[i].name);
        const Block* block = blockOf(i);
        SolidPlace place;
        // solidPlace must answer 1 for exactly the entries listed in blocks, so both a missing
        // member and a surplus one fail here.
        ASSERT_EQ(block != nullptr, solidPlace(a, i, &place) == 1);
        PayloadEntryHeader e;
        ASSERT_EQ(1, entryRecord(a, i, &e));
        if (!block) {
            EXPECT_EQ(0, e.flags & PAYLOAD_FLAG_SOLID);
            continue;
        }
        EXPECT_EQ(PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_LZMA, e.flags);
        EXPECT_EQ(block->head, place.head);
        EXPECT_EQ(block->last, place.last);
        // The head's record alone carries the stream and its stored size; the other members have 0
        // and are reached through the head.
        EXPECT_EQ(i == block->head, e.storedSize != 0);
    }
    PayloadEntryHeader again;
    ASSERT_EQ(1, entryRecord(a, TWICE_AGAIN, &again));
    // twice again.txt lies in a copy stage and would compress, yet it stays out of the second
    // block: its record points to the earlier entry with the same content.
    EXPECT_EQ((uint32_t)TWICE, again.sharedWith);
    closeArchive(&a);
    // Files that share their words compress together.
    EXPECT_LT(bytes.size() + 300, build(entries, lzmaOptions).size());
}

TEST(SolidBlock, EveryReaderGivesEachEntryItsContent) {
    const Bytes& bytes = solidArchive();
    std::vector<PackEntry> entries = product();
    // The first round reads the archive from memory, the second through readFromBytes. Both must
    // give the same answers.
    for (int throughSource = 0; throughSource < 2; throughSource++) {
        SCOPED_TRACE(throughSource ? "through a source" : "in place");
        PayloadArchive a;
        ASSERT_EQ(0, openArchive(&a, bytes.data(), (uint32_t)bytes.size()));
        if (throughSource) {
            // The source keeps a pointer to the vector, so bytes must stay alive and unmoved until
            // the archive is closed.
            ASSERT_EQ(0, readArchiveThrough(&a, ArchiveSource{readFromBytes, (void*)&bytes}));
        }
        for (unsigned threads : {1u, 3u}) {
            ArchiveCheck check;
            EXPECT_EQ(1, checkArchiveKeeping(a, nullptr, &check, nullptr, threads)) << check.fault << " " << check.entry;
        }
        // Each SolidRead has its own position in a block. With one for each direction, the two
        // orders can take turns in the same loop without disturbing each other.
        SolidRead forward, backward;
        openSolidRead(&forward, a);
        openSolidRead(&backward, a);
        for (int32_t i = 0; i < (int32_t)entries.size(); i++) {
            SCOPED_TRACE(entries[i].name);
            expectContent(a, i, entries[i].content);
            Taken inOrder, reversed;
            ContentSink orderSink = {take, &inOrder}, reverseSink = {take, &reversed};
            EXPECT_EQ(0, streamEntryInOrder(a, i, &orderSink, &forward));
            EXPECT_TRUE(inOrder.bytes == entries[i].content);
            // Backwards every entry starts its block again, and still comes out whole.
            int32_t back = (int32_t)entries.size() - 1 - i;
            // With 16 entries, i = 0 asks for 15 and i = 4 for 11. In the first block big.txt
            // comes first, then c.txt, which lies before it in the stream.
            EXPECT_EQ(0, streamEntryInOrder(a, back, &reverseSink, &backward));
            EXPECT_TRUE(reversed.bytes == entries[back].content);
        }
        // The readers were opened on a, so they are closed before it.
        closeSolidRead(&forward);
        closeSolidRead(&backward);
        closeArchive(&a);
    }
}

TEST(SolidBlock, InOrderTheBlockIsDecodedOnce) {
    const Bytes& bytes = solidArchive();
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, bytes.data(), (uint32_t)bytes.size()));
    for (const Block& block : blocks) {
        PayloadEntryHeader head;
        ASSERT_EQ(1, entryRecord(a, block.head, &head));
        uint64_t inOrder = 0, skipping = 0;
        SolidRead reader;
        openSolidRead(&reader, a);
        reader.advance = countInput;
        reader.context = &inOrder;
        // No content is taken here; only the status and the count of packed input matter.
        for (int32_t i : block.members) EXPECT_EQ(ARCHIVE_OK, readSolidEntry(&reader, i, nullptr, nullptr));
        closeSolidRead(&reader);
        // Equal to the stored size means that every packed byte was read once. Starting the block
        // again for its second or third member would push the count above it.
        EXPECT_EQ(head.storedSize, inOrder);
        // Only the last entry asked for: the ones before it pass unseen, in the same decoding.
        openSolidRead(&reader, a);
        reader.advance = countInput;
        reader.context = &skipping;
        EXPECT_EQ(ARCHIVE_OK, readSolidEntry(&reader, block.last, nullptr, nullptr));
        closeSolidRead(&reader);
        EXPECT_EQ(head.storedSize, skipping);
    }
    // The ahead store holds none of them: the copy takes them from the block in turn.
    // It leaves room for the largest block's window, which the head's stream takes.
    AheadStore kept;
    // Covers stages 10 to 11, both copy stages, with a limit of 64 MiB.
    ASSERT_EQ(0, openAheadStore(&kept, a, 10, 11, 64 << 20));
    SolidPlace first;
    ASSERT_EQ(1, solidPlace(a, A, &first));
    // The first block unpacks to 300000 + 1000 + 1300000 = 1601000 bytes and the second to 2100,
    // so the room is sized by the first.
    EXPECT_EQ(solidBlockSize(a, first), kept.windowRoom);
    EXPECT_EQ(kept.windowRoom, startWindow(&kept, A));
    // The room taken for the head is given back before the next question, so the 0 for c.txt comes
    // from its not being a head and not from a lack of room.
    endWindow(&kept, kept.windowRoom);
    EXPECT_EQ(0u, startWindow(&kept, C));
    ArchiveCheck check;
    // The check is handed the store and could fill it, so the null answers below show that members
    // of a block are left out on purpose.
    EXPECT_EQ(1, checkArchiveKeeping(a, nullptr, &check, &kept, 2));
    for (const Block& block : blocks)
        for (int32_t i : block.members) EXPECT_EQ(nullptr, takeAheadContent(&kept, i));
    // The store was opened on the archive and is closed first.
    closeAheadStore(&kept);
    closeArchive(&a);
}

struct RecordDamage {
    const char* name;
    int32_t entry;
    // The offset of the field inside the record; -1 marks the one case that changes several fields
    // through shareAMember.
    int field;  // of its directory record
    // Flags are written as 16 bits, the other fields as 32.
    uint32_t value;
    int fault;
};

// The shared-with field has two uses in a block: in a member it names the head, in the head it
// names the last member. So A written into E fails because A's block ends at BIG, 7, before E at
// 12. c.txt starts at 300000, right after a.txt, which makes 299999 wrong by one byte. 0xFFFFFFFF
// is far beyond the 16 entries. Each row changes one field and leaves the rest as packed.
const RecordDamage recordDamages[] = {
    {"a member starts elsewhere in the block", C, ENTRY_AT_HEADER_OFFSET, 299999, ARCHIVE_BAD_SOLID},
    {"a member with data of its own", C, ENTRY_AT_STORED_SIZE, 12, ARCHIVE_BAD_SOLID},
    {"a member of an entry that is no head", E, ENTRY_AT_SHARED_WITH, TWICE_AGAIN, ARCHIVE_BAD_SOLID},
    {"a member of a later head", C, ENTRY_AT_SHARED_WITH, D, ARCHIVE_BAD_SOLID},
    {"a member past its head's last", E, ENTRY_AT_SHARED_WITH, A, ARCHIVE_BAD_SOLID},
    {"a member in another stage", C, ENTRY_AT_STAGE, 11, ARCHIVE_BAD_SOLID},
    {"a head whose last is no member", A, ENTRY_AT_SHARED_WITH, NOISE, ARCHIVE_BAD_SOLID},
    {"a head whose last is out of range", D, ENTRY_AT_SHARED_WITH, 0xFFFFFFFF, ARCHIVE_BAD_SOLID},
    {"a head whose stream is too short to be one", D, ENTRY_AT_STORED_SIZE, 9, ARCHIVE_BAD_SOLID},
    {"a member larger than its stream can hold", E, ENTRY_AT_UNPACKED_SIZE, 0xFFFFFF00, ARCHIVE_BAD_SOLID},
    {"solid and deflated", C, ENTRY_AT_FLAGS, PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_DEFLATED, ARCHIVE_BAD_SOLID},
    {"solid with converted branches", C, ENTRY_AT_FLAGS, PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_X86,
     ARCHIVE_BAD_SOLID},
    {"solid and shared", C, ENTRY_AT_FLAGS, PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_SHARED | PAYLOAD_FLAG_LZMA,
     ARCHIVE_BAD_SHARED},
};

// A record that claims, with the sizes, CRC and method of c.txt, to share its content:
// a content inside a block is reached only through the block.
void shareAMember(Bytes& b) {
    unsigned char* member = b.data() + directoryRecordAt(b, C);
    unsigned char* sharer = b.data() + directoryRecordAt(b, TWICE_AGAIN);
    // Sizes and CRC are copied so that they agree with c.txt, which leaves the kind of entry
    // pointed at as the reason to refuse.
    for (int field : {ENTRY_AT_CONTENT_CRC, ENTRY_AT_STORED_SIZE, ENTRY_AT_UNPACKED_SIZE})
        writeLe32(sharer + field, readLe32(member + field));
    // C is 6 and the sharer 11, so the record points back to an earlier entry, as a proper shared
    // record does.
    writeLe32(sharer + ENTRY_AT_SHARED_WITH, C);
    writeLe16(sharer + ENTRY_AT_FLAGS, PAYLOAD_FLAG_SHARED | PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_LZMA);
}

TEST(SolidBlock, RecordsThatDoNotHoldTogetherAreRefused) {
    const RecordDamage sharing = {"sharing a member's content", TWICE_AGAIN, -1, 0, ARCHIVE_BAD_SHARED};
    std::vector<RecordDamage> damages(std::begin(recordDamages), std::end(recordDamages));
    damages.push_back(sharing);
    for (const RecordDamage& d : damages) {
        SCOPED_TRACE(d.name);
        // A fresh copy for each row, so that damage does not add up.
        Bytes b = plainSolidArchive();
        unsigned char* at = b.data() + directoryRecordAt(b, d.entry) + d.field;
        // This case finds its records itself and makes no use of at.
        if (d.field < 0) shareAMember(b);
        else if (d.field == ENTRY_AT_FLAGS) writeLe16(at, (uint16_t)d.value);
        else writeLe32(at, d.value);
        // Without a new seal the archive CRC would be wrong as well, and the fault expected below
        // might not be the one reported.
        sealArchive(b);
        PayloadArchive a;
        // Opening still succeeds; the fault is kept in layoutFault, and the later calls must act
        // on it.
        EXPECT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
        EXPECT_EQ((uint32_t)d.fault, a.layoutFault);
        ArchiveCheck check;
        EXPECT_EQ(0, checkArchiveKeeping(a, nullptr, &check, nullptr, 2));
        EXPECT_EQ(d.fault, check.fault);
        // One bad record closes the whole directory: c.txt is not found even in the rows that
        // damage another entry.
        EXPECT_EQ(-1, findEntry(a, -1, "c.txt"));
        EXPECT_NE(0, streamEntry(a, C, nullptr));
        closeArchive(&a);
    }
}

struct StreamDamage {
    const char* name;
    // Gets the first block's head record as it was before the damage, for the place and length of
    // the stream.
    void (*damage)(Bytes& b, const PayloadEntryHeader& head);
    int32_t firstFault;  // the lowest entry the check names
    // 0 accepts any fault: a changed byte may show as a stream that does not decode or as content
    // with a wrong CRC.
    int fault;
};

const StreamDamage streamDamages[] = {
    // The first megabyte of big.txt lies well after a.txt and c.txt in the stream.
    {"a byte changed in the middle", [](Bytes& b, const PayloadEntryHeader& h) { b[h.dataOffset + h.storedSize / 2] ^= 0x24; },
     BIG, 0},
    {"the stream cut short",
     [](Bytes& b, const PayloadEntryHeader&) {
         // The head's record holds the only length of the stream. Three bytes less leaves a.txt
         // and c.txt whole and makes the decoder run out in big.txt, the last member.
         unsigned char* stored = b.data() + directoryRecordAt(b, A) + ENTRY_AT_STORED_SIZE;
         writeLe32(stored, readLe32(stored) - 3);
     },
     BIG, ARCHIVE_BAD_ENTRY_READ},
    // Its last 55 bytes and CRC gone from the records: the content is right, but the
    // stream goes on past the block's end. (Where the end falls inside a match, as for
    // most cuts, the match's length alone shows it; at 55 bytes a symbol ends there.)
    {"the block shorter than its stream",
     [](Bytes& b, const PayloadEntryHeader&) {
         Bytes big = wordText(1300000, 3);
         unsigned char* record = b.data() + directoryRecordAt(b, BIG);
         const uint32_t cut = 55;
         writeLe32(record + ENTRY_AT_UNPACKED_SIZE, (uint32_t)big.size() - cut);
         // The CRC is worked out anew over the first 1300000 - 55 = 1299945 bytes. With the old
         // one the entry would fail on its CRC, and the rest of the stream would go untested.
         writeLe32(record + ENTRY_AT_CONTENT_CRC, (uint32_t)crc32(crc32(0, Z_NULL, 0), big.data(), (uInt)big.size() - cut));
     },
     BIG, ARCHIVE_BAD_ENTRY_READ},
    {"a member's CRC", [](Bytes& b, const PayloadEntryHeader&) { b[directoryRecordAt(b, C) + ENTRY_AT_CONTENT_CRC] ^= 1; }, C,
     ARCHIVE_BAD_ENTRY_CRC},
};

TEST(SolidBlock, ADamagedStreamFailsItsEntriesAndNoOthers) {
    for (const StreamDamage& d : streamDamages) {
        SCOPED_TRACE(d.name);
        Bytes b = plainSolidArchive();
        PayloadArchive a;
        ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
        PayloadEntryHeader head;
        ASSERT_EQ(1, entryRecord(a, A, &head));
        // The archive is closed before its bytes change and opened again afterwards, since what
        // was read at opening may no longer fit them.
        closeArchive(&a);
        d.damage(b, head);
        sealArchive(b);
        ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
        // The records still agree with each other, so the damage is left for the reading of the
        // contents to find.
        ASSERT_EQ((uint32_t)ARCHIVE_OK, a.layoutFault);
        // The entry named must not depend on which thread meets a fault first, so one and three
        // threads have to give the same answer.
        for (unsigned threads : {1u, 3u}) {
            ArchiveCheck check;
            EXPECT_EQ(0, checkArchiveKeeping(a, nullptr, &check, nullptr, threads));
            EXPECT_EQ(d.firstFault, check.entry);
            if (d.fault) {
                EXPECT_EQ(d.fault, check.fault);
            }
        }
        EXPECT_NE(0, streamEntry(a, d.firstFault, nullptr));
        // The other stage's block, and what lies outside the blocks, still read.
        for (int32_t i : {D, E, TWICE_AGAIN, RESOURCE}) EXPECT_EQ(0, streamEntry(a, i, nullptr)) << i;
        closeArchive(&a);
    }
}

// The decoder taken a part at a time gives what it gives in one go; a count beyond the
// content fails.
TEST(SolidBlock, TheDecoderStopsAndGoesOnAtAnyCount) {
    Bytes content = wordText(200000, 11);
    Bytes stream = compressLzma(content.data(), content.size());
    // Source and sink share this one context: the source hands over the whole stream on its first
    // call, and the sink collects into out.
    struct Feed {
        const Bytes* stream;
        bool given;
        Taken out;
    } feed = {&stream, false, {}};
    LzmaJob job = {[](void* c, const unsigned char** bytes, uint32_t* length) {
                       Feed* f = (Feed*)c;
                       // 1 tells the decoder that there is no more input.
                       if (f->given) return 1;
                       f->given = true;
                       *bytes = f->stream->data();
                       *length = (uint32_t)f->stream->size();
                       return 0;
                   },
                   nullptr, [](void* c, const unsigned char* p, uint32_t n) { return take(&((Feed*)c)->out, p, n); },
                   &feed};
    LzmaStream* s = openLzmaStream(job, (uint32_t)content.size());
    ASSERT_NE(nullptr, s);
    // Steps that end inside matches as well as between them.
    for (uint32_t at = 1; at < content.size(); at = at * 3 + 1) {
        // The count is a total from the start, not a step, so the output must hold exactly that
        // many bytes after each call.
        ASSERT_EQ(1, lzmaDecodeUntil(s, at));
        EXPECT_EQ(at, feed.out.bytes.size());
    }
    // Finishing early answers 0 but does not spoil the stream: the next line decodes the rest from
    // where it stopped.
    EXPECT_EQ(0, lzmaFinish(s));
    ASSERT_EQ(1, lzmaDecodeUntil(s, (uint32_t)content.size()));
    EXPECT_EQ(1, lzmaFinish(s));
    EXPECT_TRUE(feed.out.bytes == content);
    // Asking for one byte more than the size given at opening must fail, even after a good finish.
    EXPECT_EQ(0, lzmaDecodeUntil(s, (uint32_t)content.size() + 1));
    closeLzmaStream(s);
}

struct JovSolid : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char pattern[] = "/tmp/jov-solid-XXXXXX";
        // mkdtemp writes the name it chose over the X's, so pattern has to be a writable array and
        // is read only afterwards.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        std::string manifest = "property 0 ?Desc = Solid\nproperty 2 ?CopyFirst = 10\nproperty 2 ?CopyLast = 10\n";
        for (int i = 0; i < 30; i++) {
            // Sizes run from 2000 to 16500 bytes, and each file has its own seed, so no two share
            // a content and drop out of the block.
            Bytes text = wordText(2000 + 500 * i, i);
            std::string name = "f" + std::to_string(i) + ".txt";
            writeFile(dir + "/" + name, std::string(text.begin(), text.end()));
            manifest += "file 10 " + name + " = " + name + "\n";
        }
        writeFile(dir + "/m.txt", manifest);
    }
    void TearDown() override { system(("rm -rf " + dir).c_str()); }
    JovRun pack(const std::string& lines, const std::string& arguments) {
        // The extra lines go in front of the manifest, in a second file. m.txt stays as it was, so
        // a test can pack several times.
        writeFile(dir + "/m2.txt", lines + readFile(dir + "/m.txt"));
        return jov("pack --no-check " + dir + "/m2.txt -o " + dir + "/a.bin " + arguments);
    }
};

TEST_F(JovSolid, TheManifestLineOrTheOptionMakesTheBlock) {
    for (const char* how : {"line", "option"}) {
        SCOPED_TRACE(how);
        bool line = how[0] == 'l';
        // The settings come from the manifest or from the command line, never from both, so each
        // way is shown to work alone.
        JovRun run = pack(line ? "format 2\ncompression lzma\nsolid\n" : "",
                          line ? "" : "--format 2 --compression lzma --solid");
        ASSERT_EQ(0, run.status) << run.output;
        JovRun list = jov("list --raw " + dir + "/a.bin");
        EXPECT_NE(std::string::npos, list.output.find(" solid ")) << list.output;
        // No file may be listed as plain LZMA: all 30 belong to the block.
        EXPECT_EQ(std::string::npos, list.output.find(" lzma ")) << list.output;
        JovRun verify = jov("verify " + dir + "/a.bin");
        EXPECT_EQ(0, verify.status) << verify.output;
        std::string out = dir + "/out-" + how;
        // Each round has its own output folder, so files of the first cannot stand in for missing
        // ones of the second.
        JovRun extract = jov("extract --quiet " + dir + "/a.bin " + out);
        EXPECT_EQ(0, extract.status) << extract.output;
        for (int i = 0; i < 30; i++) {
            std::string name = "/f" + std::to_string(i) + ".txt";
            EXPECT_EQ(readFile(dir + name), readFile(out + name)) << name;
        }
    }
    // The archive of the rounds above must go first, or the last line could not tell whether the
    // refused run wrote one.
    unlink((dir + "/a.bin").c_str());
    JovRun refused = pack("solid\n", "--format 2");
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos, refused.output.find("a solid block needs format version 2 with LZMA")) << refused.output;
    EXPECT_FALSE(exists(dir + "/a.bin"));
}

TEST_F(JovSolid, NothingOfADamagedBlockIsExtracted) {
    ASSERT_EQ(0, pack("", "--format 2 --compression lzma --solid").status);
    std::string text = readFile(dir + "/a.bin");
    Bytes b(text.begin(), text.end());
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
    PayloadEntryHeader head;
    // f0.txt is the first file of the stage and so the block's head, whose record gives the
    // stream's place and length.
    ASSERT_EQ(1, entryRecord(a, findEntry(a, 10, "f0.txt"), &head));
    closeArchive(&a);
    // Near the end of the stream: the files before the damage would check out alone.
    b[head.dataOffset + head.storedSize - 40] ^= 0x11;
    // With the archive CRC made right again, only decoding the block can show the damage.
    sealArchive(b);
    writeFile(dir + "/a.bin", std::string(b.begin(), b.end()));
    JovRun verify = jov("verify " + dir + "/a.bin");
    EXPECT_EQ(1, verify.status);
    JovRun extract = jov("extract " + dir + "/a.bin " + dir + "/out");
    EXPECT_EQ(1, extract.status);
    // The message names the block's head, although the changed byte lies near the end of the
    // stream, far behind the content of f0.txt.
    EXPECT_NE(std::string::npos, extract.output.find("f0.txt): its solid block is damaged")) << extract.output;
    // Extraction must hold back all 30 files until the whole block has proved good; writing each
    // as it is decoded would leave the early ones here.
    for (int i = 0; i < 30; i++) EXPECT_FALSE(exists(dir + "/out/f" + std::to_string(i) + ".txt")) << i;
}

}  // namespace
