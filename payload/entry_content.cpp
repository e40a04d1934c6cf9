#include "payload/entry_content.h"
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include "payload/lzma_decoder.h"
#include "payload/lzma_pieces.h"
#include "payload/raw_inflater.h"
#include "payload/x86_branches.h"

namespace {

// Deflate cannot expand one byte of input into more than this many bytes of
// output (258-byte matches coded in two bits each).
enum { DEFLATE_MAX_RATIO = 1032 };
// A stored entry's CRC is taken in steps of this size, so that progress moves.
const uint32_t STORED_CRC_STEP = 1 << 20;

struct Production {
    const ContentOutput& out;
    uint32_t unpackedSize;
    uint32_t produced;  // bytes out so far
    uint32_t filled;    // bytes waiting in the room
};

int handOver(Production* p) {
    uint32_t length = p->filled;
    p->filled = 0;
    return !length || !p->out.piece || p->out.piece(p->out.context, p->out.room, length) == 0;
}

// Hands the inflater the rest of the output and, once unpackedSize bytes are
// out, one spare byte: anything landing there is output the entry must not have.
int pump(RawInflater* z, const unsigned char* input, uint32_t length, int finish, Production* p) {
    const ContentOutput& o = p->out;
    for (;;) {
        unsigned char spare;
        uint32_t left = p->unpackedSize - p->produced;
        uint32_t space = o.whole ? CONTENT_STEP : o.roomSize - p->filled;
        unsigned char* at = left == 0 ? &spare : o.whole ? o.whole + p->produced : o.room + p->filled;
        uint32_t room = left == 0 ? 1 : left < space ? left : space;
        int r = finish ? RawInflater::drain(z, at, &room) : RawInflater::feed(z, input, length, at, &room);
        input = nullptr;
        if (r == INFLATE_FAILED || (left == 0 && room > 0)) return 0;
        p->produced += room;
        if (!o.whole) {
            p->filled += room;
            if (p->filled == o.roomSize && !handOver(p)) return 0;
        }
        if (r != INFLATE_ROOM_FULL) return 1;
    }
}

int produceStored(const PayloadArchive& a, const ContentOutput& o, const PayloadEntryHeader& e, uint32_t* crc) {
    uint32_t dataAt = e.dataOffset;
    uint32_t step = o.whole ? STORED_CRC_STEP : o.roomSize;
    uint32_t running = (uint32_t)crc32(0L, Z_NULL, 0);
    for (uint32_t at = 0; at < e.storedSize; at += step) {
        uint32_t length = e.storedSize - at < step ? e.storedSize - at : step;
        unsigned char* into = o.whole ? o.whole + at : o.room;
        const unsigned char* bytes = archiveBytes(a, dataAt + at, length, into);
        if (!bytes) return 0;
        if (o.whole && bytes != into) memcpy(into, bytes, length);
        if (crc) running = (uint32_t)crc32(running, bytes, length);
        if (!o.whole && o.piece && o.piece(o.context, bytes, length)) return 0;
        if (o.advance) o.advance(o.context, length);
    }
    if (crc) *crc = running;
    return 1;
}

// The input of an LZMA entry, and the CRC of its output.
struct LzmaFeed {
    ArchiveFeed input;
    const ContentOutput& out;
    uint32_t crc;
};

int lzmaPiece(void* context, const unsigned char* bytes, uint32_t length) {
    LzmaFeed* f = (LzmaFeed*)context;
    f->crc = (uint32_t)crc32(f->crc, bytes, length);
    return !f->out.whole && f->out.piece ? takeInPieces(f->out.piece, f->out.context, bytes, length, f->out.roomSize)
                                         : 0;
}

// A pieced entry's streams one after another, or an entry's one stream. Code whose
// branches were converted is decoded whole (it is small: sizesPossible) and converted
// back before its CRC is taken and its pieces are handed on.
int produceLzma(const PayloadArchive& a, const ContentOutput& out, const PayloadEntryHeader& e, uint32_t* crc) {
    uint32_t whole[2] = {0, e.storedSize};
    LzmaPieces pieces = {e.unpackedSize, 1, whole};
    if (isPiecedLzma(e) && !readLzmaPieces(a, e, &pieces)) return 0;
    int branches = (e.flags & PAYLOAD_FLAG_X86) != 0;
    unsigned char* content = out.whole;
    if (branches && !content && !(content = (unsigned char*)malloc(e.unpackedSize ? e.unpackedSize : 1))) return 0;
    LzmaFeed feed = {ArchiveFeed(), out, (uint32_t)crc32(0L, Z_NULL, 0)};
    feed.input.advance = out.advance;
    feed.input.context = out.context;
    int ok = 1;
    for (uint32_t k = 0; ok && k < pieces.count; k++) {
        unsigned char* into = content ? content + (size_t)k * pieces.pieceSize : nullptr;
        ok = decodeLzmaPiece(a, e, pieces, k, LzmaJob{nullptr, into, branches ? nullptr : lzmaPiece, &feed});
    }
    if (pieces.starts != whole) {
        // The table of the pieces counts as input used.
        if (ok && out.advance) out.advance(out.context, e.storedSize - pieces.starts[pieces.count]);
        freeLzmaPieces(&pieces);
    }
    if (ok && branches) {
        undoX86Branches(content, e.unpackedSize);
        feed.crc = (uint32_t)crc32(feed.crc, content, e.unpackedSize);
        if (!out.whole && out.piece)
            ok = takeInPieces(out.piece, out.context, content, e.unpackedSize, out.roomSize) == 0;
    }
    if (content != out.whole) free(content);
    if (crc) *crc = feed.crc;
    return ok;
}

}  // namespace

int takeInPieces(int (*take)(void*, const unsigned char*, uint32_t), void* context, const unsigned char* bytes,
                 uint32_t length, uint32_t roomSize) {
    for (uint32_t at = 0; at < length; at += roomSize) {
        uint32_t piece = length - at < roomSize ? length - at : roomSize;
        if (int stop = take(context, bytes + at, piece)) return stop;
    }
    return 0;
}

int startArchiveFeed(ArchiveFeed* f, const PayloadArchive& a, uint32_t at, uint32_t length) {
    *f = ArchiveFeed{&a, at, length, nullptr, nullptr, nullptr};
    if (!a.source.read) return 1;
    f->buffer = (unsigned char*)malloc(length < CONTENT_STEP ? (length ? length : 1) : CONTENT_STEP);
    return f->buffer != nullptr;
}

int archiveFeedMore(void* context, const unsigned char** bytes, uint32_t* length) {
    ArchiveFeed* f = (ArchiveFeed*)context;
    if (!f->left) return 1;
    uint32_t chunk = f->left < CONTENT_STEP ? f->left : CONTENT_STEP;
    // The decoder asks again only once it has used up the previous chunk.
    *bytes = archiveBytes(*f->archive, f->at, chunk, f->buffer);
    if (!*bytes) return 1;
    *length = chunk;
    f->at += chunk;
    f->left -= chunk;
    if (f->advance) f->advance(f->context, chunk);
    return 0;
}

int sizesPossible(const PayloadEntryHeader& e) {
    // A stored entry whose sizes differ would copy past its buffer or leave part of
    // it unset, and a deflated one beyond the deflate ratio would only ask for a huge
    // buffer.
    if (e.flags == PAYLOAD_FLAG_STORED) return e.storedSize == e.unpackedSize;
    // Properties, the zero byte and four bytes of code at the least.
    if (e.flags == PAYLOAD_FLAG_LZMA || isPiecedLzma(e) ||
        (e.flags == (PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_X86) && e.unpackedSize <= PAYLOAD_X86_MOST))
        return e.storedSize >= LZMA_HEADER_SIZE + 5 && (uint64_t)e.unpackedSize <= (uint64_t)e.storedSize * LZMA_MAX_RATIO;
    return e.flags == PAYLOAD_FLAG_DEFLATED &&
           (uint64_t)e.unpackedSize <= (uint64_t)e.storedSize * DEFLATE_MAX_RATIO;
}

const unsigned char* archiveBytes(const PayloadArchive& a, uint32_t at, uint32_t length, unsigned char* buffer) {
    if (!a.source.read) return a.base + at;
    return buffer && a.source.read(a.source.context, at, buffer, length) == 0 ? buffer : nullptr;
}

int produceContent(const PayloadArchive& a, const PayloadEntryHeader& e, const ContentOutput& out,
                   uint32_t* crc) {
    if (!sizesPossible(e)) return 0;
    if (e.flags == PAYLOAD_FLAG_STORED) return produceStored(a, out, e, crc);
    if (e.flags & PAYLOAD_FLAG_LZMA) return produceLzma(a, out, e, crc);
    uint32_t dataAt = e.dataOffset;
    // Input read through the source needs a place of its own.
    unsigned char* input = nullptr;
    if (a.source.read) {
        input = (unsigned char*)malloc(e.storedSize < CONTENT_STEP ? (e.storedSize ? e.storedSize : 1) : CONTENT_STEP);
        if (!input) return 0;
    }
    RawInflater* z = RawInflater::open();
    if (!z) {
        free(input);
        return 0;
    }
    Production p = {out, e.unpackedSize, 0, 0};
    uint32_t consumed = 0;
    int ok = 1;
    while (ok && consumed < e.storedSize) {
        uint32_t chunk = e.storedSize - consumed < CONTENT_STEP ? e.storedSize - consumed : CONTENT_STEP;
        const unsigned char* bytes = archiveBytes(a, dataAt + consumed, chunk, input);
        // pump uses up its input before it answers, so the next chunk may take its place.
        ok = bytes && pump(z, bytes, chunk, 0, &p);
        consumed += chunk;
        if (out.advance) out.advance(out.context, chunk);
    }
    // A stream that stops short of unpackedSize would leave the buffer's tail unset.
    ok = ok && pump(z, nullptr, 0, 1, &p) && p.produced == e.unpackedSize && (out.whole || handOver(&p));
    uint32_t running;
    RawInflater::close(z, &running);
    free(input);
    if (crc) *crc = running;
    return ok;
}
