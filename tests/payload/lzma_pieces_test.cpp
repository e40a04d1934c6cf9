// LZMA entries cut into pieces: the packer cuts what is larger than LZMA_PIECED_ABOVE,
// every reader gives the content whole, several threads decode it in order within the
// rooms they are granted, and a table or stream that does not hold together is refused
// without a read outside the archive or a thread left waiting.
#include <gtest/gtest.h>
#include <string.h>
#include <atomic>
#include <vector>
#include "common/little_endian.h"
#include "payload/archive_check.h"
#include "payload/lzma_encoder.h"
#include "payload/lzma_pieces.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

enum { PIECED = 1, EDGE = 2, SMALL = 3, AGAIN = 4 };

// Pieces of 2 MiB: the large content has a last piece of one byte.
std::vector<PackEntry> piecedEntries() {
    Bytes large = wordText(2 * LZMA_PIECE_SIZE + 1, 1);
    return {textEntry(0, "?Desc", "Pieces"),
            fileEntry(10, "large.txt", large, 1),
            fileEntry(10, "edge.txt", wordText(LZMA_PIECED_ABOVE, 2), 1),  // not above: one stream
            fileEntry(10, "small.txt", wordText(5000, 3), 1),
            fileEntry(11, "again.txt", large, 1)};
}

// With the directory's records as they are: the damage tests reach into them.
Bytes packPieced() {
    Bytes archive;
    std::string error;
    EXPECT_EQ(0, buildArchive(piecedEntries(), &archive, &error, nullptr, PackOptions{2, PACK_LZMA, &lzmaStreaming, 0, 1}))
        << error;
    return archive;
}

const Bytes& piecedArchive() {
    static const Bytes archive = packPieced();
    return archive;
}

struct Opened {
    Bytes bytes;
    PayloadArchive a;
    explicit Opened(const Bytes& b) : bytes(b) { EXPECT_EQ(0, openArchive(&a, bytes.data(), (uint32_t)bytes.size())); }
    ~Opened() { closeArchive(&a); }
    PayloadEntryHeader record(int32_t index) {
        PayloadEntryHeader e;
        EXPECT_EQ(1, entryRecord(a, index, &e));
        return e;
    }
};

TEST(LzmaPieces, TheLargeContentIsCutAndEveryReaderGivesItWhole) {
    Opened o(piecedArchive());
    std::vector<PackEntry> entries = piecedEntries();
    const uint16_t flags[] = {PAYLOAD_FLAG_STORED, PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_PIECES, PAYLOAD_FLAG_LZMA,
                              PAYLOAD_FLAG_LZMA, PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_PIECES};
    for (int32_t i = 0; i < (int32_t)entries.size(); i++) EXPECT_EQ(flags[i], o.record(i).flags) << i;
    EXPECT_EQ((uint32_t)PIECED, o.record(AGAIN).sharedWith);
    LzmaPieces pieces;
    ASSERT_EQ(1, readLzmaPieces(o.a, o.record(PIECED), &pieces));
    EXPECT_EQ((uint32_t)LZMA_PIECE_SIZE, pieces.pieceSize);
    EXPECT_EQ(3u, pieces.count);
    EXPECT_EQ(1u, pieceContentSize(pieces, o.record(PIECED), 2));
    EXPECT_EQ(o.record(PIECED).storedSize - piecesTableSize(o.record(PIECED).unpackedSize, LZMA_PIECE_SIZE),
              pieces.starts[3]);
    freeLzmaPieces(&pieces);
    for (int throughSource = 0; throughSource < 2; throughSource++) {
        SCOPED_TRACE(throughSource ? "through a source" : "in place");
        if (throughSource) {
            ASSERT_EQ(0, readArchiveThrough(&o.a, ArchiveSource{readFromBytes, &o.bytes}));
        }
        for (unsigned threads : {1u, 3u}) {
            ArchiveCheck check;
            EXPECT_EQ(1, checkArchiveKeeping(o.a, nullptr, &check, nullptr, threads)) << check.fault;
        }
        for (int32_t i = 0; i < (int32_t)entries.size(); i++) expectContent(o.a, i, entries[i].content);
    }
}

// Rooms granted to the threads beside the caller, counted.
struct Grants {
    std::atomic<uint32_t> left{0}, taken{0}, mostTaken{0};
    static int take(void* context, uint32_t bytes) {
        Grants* g = (Grants*)context;
        uint32_t now = g->left;
        do {
            if (now < bytes) return 0;
        } while (!g->left.compare_exchange_weak(now, now - bytes));
        uint32_t held = g->taken += bytes;
        for (uint32_t most = g->mostTaken; held > most && !g->mostTaken.compare_exchange_weak(most, held);) {
        }
        return 1;
    }
    static void give(void* context, uint32_t bytes) {
        Grants* g = (Grants*)context;
        g->taken -= bytes;
    }
};

TEST(LzmaPieces, ThreadsHandThePiecesOverInOrderWithinTheirRooms) {
    Opened o(piecedArchive());
    PayloadEntryHeader e = o.record(PIECED);
    const Bytes content = piecedEntries()[PIECED].content;
    struct Case { unsigned threads; uint32_t rooms; };
    const Case cases[] = {{1, 0}, {4, 0}, {4, 1}, {4, 8}, {2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.rooms << " rooms");
        Grants grants;
        grants.left = c.rooms * LZMA_PIECE_SIZE;
        PieceRooms rooms = {Grants::take, Grants::give, &grants};
        Taken taken;
        ContentSink sink = {take, &taken};
        EXPECT_EQ(0, streamPiecedEntry(o.a, e, &sink, c.threads, &rooms));
        EXPECT_TRUE(taken.bytes == content);
        EXPECT_LE(taken.largestPiece, 256u * 1024);
        EXPECT_EQ(0u, grants.taken.load());
        // Never more threads beside the caller than pieces after its first, nor than asked
        // or granted.
        uint32_t most = std::min(std::min(c.rooms, c.threads - 1), 2u) * LZMA_PIECE_SIZE;
        EXPECT_LE(grants.mostTaken.load(), most);
    }
    // A sink that stops ends the run, however many threads decode.
    ContentSink refusing = {[](void*, const unsigned char*, uint32_t) { return 1; }, nullptr};
    EXPECT_EQ(1, streamPiecedEntry(o.a, e, &refusing, 3, nullptr));
    EXPECT_EQ(1, streamPiecedEntry(o.a, o.record(EDGE), nullptr, 3, nullptr));  // not pieced
}

// The offset of the table of the pieced entry in the archive, and of its last field.
uint32_t tableAt(Opened& o) {
    PayloadEntryHeader e = o.record(PIECED);
    return e.dataOffset + e.storedSize - piecesTableSize(e.unpackedSize, LZMA_PIECE_SIZE);
}

TEST(LzmaPieces, ATableOrStreamThatDoesNotHoldTogetherIsRefused) {
    struct Damage {
        const char* what;
        void (*apply)(Bytes& b, uint32_t table, uint32_t data);
    };
    const Damage damages[] = {
        {"a piece size below the least", [](Bytes& b, uint32_t t, uint32_t) { writeLe32(&b[t + 12], 4096); }},
        {"a piece size that needs more streams", [](Bytes& b, uint32_t t, uint32_t) { writeLe32(&b[t + 12], 1u << 20); }},
        {"a piece size of one stream", [](Bytes& b, uint32_t t, uint32_t) { writeLe32(&b[t + 12], 8u << 20); }},
        {"a stream one byte longer", [](Bytes& b, uint32_t t, uint32_t) { writeLe32(&b[t], readLe32(&b[t]) + 1); }},
        {"streams that overlap the table",
         [](Bytes& b, uint32_t t, uint32_t) { writeLe32(&b[t + 4], readLe32(&b[t + 4]) + readLe32(&b[t + 8]));
                                              writeLe32(&b[t + 8], 0); }},
        {"a stream's size past 4 GB", [](Bytes& b, uint32_t t, uint32_t) { writeLe32(&b[t + 4], 0xFFFFFFF0u); }},
        {"a byte of the middle stream", [](Bytes& b, uint32_t t, uint32_t d) { b[d + readLe32(&b[t]) + 100] ^= 0x40; }},
        {"the last stream cut short", [](Bytes& b, uint32_t t, uint32_t) {
             writeLe32(&b[t + 4], readLe32(&b[t + 4]) + 1);
             writeLe32(&b[t + 8], readLe32(&b[t + 8]) - 1); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes b = piecedArchive();
        {
            Opened o(b);
            d.apply(b, tableAt(o), o.record(PIECED).dataOffset);
        }
        sealArchive(b);
        Opened o(b);
        ArchiveCheck check;
        EXPECT_EQ(0, checkArchive(o.a, nullptr, &check));
        EXPECT_EQ(PIECED, check.entry);
        EXPECT_EQ(0, verifyEntry(o.a, PIECED));
        for (unsigned threads : {1u, 4u}) EXPECT_EQ(1, streamPiecedEntry(o.a, o.record(PIECED), nullptr, threads, nullptr));
        // The entry that names the same data fails with it; the others stay good.
        EXPECT_NE(0, streamEntry(o.a, AGAIN, nullptr));
        EXPECT_EQ(0, streamEntry(o.a, SMALL, nullptr));
    }
    // Streams that decode well to another content than the records say: only the CRC
    // can tell.
    Bytes b = piecedArchive();
    for (int32_t i : {PIECED, AGAIN}) writeLe32(&b[directoryRecordAt(b, i) + ENTRY_AT_CONTENT_CRC], 1);
    sealArchive(b);
    Opened o(b);
    for (unsigned threads : {1u, 4u}) EXPECT_EQ(1, streamPiecedEntry(o.a, o.record(PIECED), nullptr, threads, nullptr));
}

}  // namespace
