#include "payload/lzma_pieces.h"
#include <stdlib.h>
#include <zlib.h>
#include <atomic>
#include "common/little_endian.h"
#include "common/worker_threads.h"
#include "payload/entry_content.h"

namespace {

// Pieces handed to a sink, as a single stream's are.
const uint32_t HAND_PIECE = 256 * 1024;
const unsigned QUICK_LOOKS = 1000;

}  // namespace

int readLzmaPieces(const PayloadArchive& a, const PayloadEntryHeader& e, LzmaPieces* p) {
    p->starts = nullptr;
    p->count = 0;
    unsigned char last[4];
    const unsigned char* bytes = e.storedSize >= 8 ? archiveBytes(a, e.dataOffset + e.storedSize - 4, 4, last) : nullptr;
    if (!bytes || e.unpackedSize == 0) return 0;
    p->pieceSize = readLe32(bytes);
    if (p->pieceSize < LZMA_PIECE_LEAST) return 0;
    uint32_t table = piecesTableSize(e.unpackedSize, p->pieceSize);
    if (table > e.storedSize) return 0;
    p->count = (table - 4) / 4;
    unsigned char* sizes = (unsigned char*)malloc(table);
    p->starts = (uint32_t*)malloc(((size_t)p->count + 1) * sizeof(uint32_t));
    uint32_t tableAt = e.storedSize - table;
    bytes = sizes && p->starts ? archiveBytes(a, e.dataOffset + tableAt, table, sizes) : nullptr;
    uint64_t at = 0;
    int good = bytes != nullptr;
    for (uint32_t k = 0; good && k < p->count; k++) {
        uint32_t stored = readLe32(bytes + 4 * k);
        p->starts[k] = (uint32_t)at;
        at += stored;
        // Properties, the zero byte and four bytes of code at the least.
        good = stored >= LZMA_HEADER_SIZE + 5 && (uint64_t)pieceContentSize(*p, e, k) <= (uint64_t)stored * LZMA_MAX_RATIO;
    }
    good = good && at == tableAt;
    free(sizes);
    if (good) {
        p->starts[p->count] = tableAt;
        return 1;
    }
    freeLzmaPieces(p);
    return 0;
}

void freeLzmaPieces(LzmaPieces* p) {
    free(p->starts);
    p->starts = nullptr;
}

int decodeLzmaPiece(const PayloadArchive& a, const PayloadEntryHeader& e, const LzmaPieces& p, uint32_t k,
                    LzmaJob job) {
    ArchiveFeed* feed = (ArchiveFeed*)job.context;
    void (*advance)(void*, uint32_t) = feed->advance;
    void* context = feed->context;
    if (!startArchiveFeed(feed, a, e.dataOffset + p.starts[k], p.starts[k + 1] - p.starts[k])) return 0;
    feed->advance = advance;
    feed->context = context;
    job.more = archiveFeedMore;
    int good = decodeLzma(job, pieceContentSize(p, e, k));
    free(feed->buffer);
    feed->buffer = nullptr;
    return good;
}

namespace {

// The pieces of one entry shared out among threads: each claims the next piece, decodes
// it into its room, waits for its turn and hands it to the sink, in piece order. A
// thread holds a room before it claims a piece, so the one whose turn is next never
// waits for memory another holds.
struct PieceRun {
    const PayloadArchive* archive;
    const PayloadEntryHeader* entry;
    LzmaPieces pieces;
    const ContentSink* sink;
    const PieceRooms* rooms;
    std::atomic<uint32_t> next{0}, handed{0};
    std::atomic<int> failed{0};
    uint32_t crc;  // of what was handed over, by whoever hands
};

void decodeTurns(PieceRun* r, unsigned char* room) {
    for (uint32_t k; !r->failed && (k = r->next++) < r->pieces.count;) {
        uint32_t length = pieceContentSize(r->pieces, *r->entry, k);
        ArchiveFeed feed = ArchiveFeed();
        int good = decodeLzmaPiece(*r->archive, *r->entry, r->pieces, k, LzmaJob{nullptr, room, nullptr, &feed});
        if (!good) r->failed = 1;
        for (unsigned looks = 0; r->handed.load() != k && !r->failed; looks++)
            if (looks >= QUICK_LOOKS) pauseBriefly();
        if (r->failed) return;
        r->crc = (uint32_t)crc32(r->crc, room, length);
        const ContentSink* s = r->sink;
        if (s && s->take && takeInPieces(s->take, s->context, room, length, HAND_PIECE)) r->failed = 1;
        r->handed = k + 1;
    }
}

void ownTurns(void* context) {
    PieceRun* r = (PieceRun*)context;
    unsigned char* room = (unsigned char*)malloc(r->pieces.pieceSize);
    if (!room) {
        r->failed = 1;
        return;
    }
    decodeTurns(r, room);
    free(room);
}

// A thread beside the caller: it runs only with a room granted, and leaves when none is.
void helperTurns(void* context) {
    PieceRun* r = (PieceRun*)context;
    uint32_t size = r->pieces.pieceSize;
    if (!r->rooms || !r->rooms->take(r->rooms->context, size)) return;
    unsigned char* room = (unsigned char*)malloc(size);
    if (room) decodeTurns(r, room);
    free(room);
    r->rooms->give(r->rooms->context, size);
}

}  // namespace

int streamPiecedEntry(const PayloadArchive& a, const PayloadEntryHeader& e, const ContentSink* sink,
                      unsigned threads, const PieceRooms* rooms) {
    PieceRun r;
    r.archive = &a;
    r.entry = &e;
    r.sink = sink;
    r.rooms = rooms;
    r.crc = (uint32_t)crc32(0L, Z_NULL, 0);
    if (!isPiecedLzma(e) || !readLzmaPieces(a, e, &r.pieces)) return 1;
    unsigned helpers = threads > 1 ? threads - 1 : 0;
    if (helpers > r.pieces.count - 1) helpers = r.pieces.count - 1;
    runBeside(helpers, helperTurns, ownTurns, &r);
    int good = !r.failed && r.handed == r.pieces.count && r.crc == e.contentCrc;
    freeLzmaPieces(&r.pieces);
    return !good;
}
