#include "payload/entry_content.h"
#include <string.h>
#include <zlib.h>
#include "payload/raw_inflater.h"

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

int produceStored(const ContentOutput& o, const PayloadEntryHeader& e, const unsigned char* data,
                  uint32_t* crc) {
    if (o.whole) memcpy(o.whole, data, e.storedSize);
    else if (o.piece && e.storedSize && o.piece(o.context, data, e.storedSize)) return 0;
    uint32_t running = (uint32_t)crc32(0L, Z_NULL, 0);
    for (uint32_t at = 0; crc && at < e.storedSize;) {
        uint32_t step = e.storedSize - at < STORED_CRC_STEP ? e.storedSize - at : STORED_CRC_STEP;
        running = (uint32_t)crc32(running, data + at, step);
        at += step;
        if (o.advance) o.advance(o.context, step);
    }
    if (crc) *crc = running;
    return 1;
}

}  // namespace

int sizesPossible(const PayloadEntryHeader& e) {
    // A stored entry whose sizes differ would copy past its buffer or leave part of
    // it unset, and a deflated one beyond the deflate ratio would only ask for a huge
    // buffer.
    if (e.flags == PAYLOAD_FLAG_STORED) return e.storedSize == e.unpackedSize;
    return e.flags == PAYLOAD_FLAG_DEFLATED &&
           (uint64_t)e.unpackedSize <= (uint64_t)e.storedSize * DEFLATE_MAX_RATIO;
}

int produceContent(const PayloadArchive& a, const PayloadEntryHeader& e, const ContentOutput& out,
                   uint32_t* crc) {
    const unsigned char* data = a.base + e.headerOffset + e.headerLength;
    if (!sizesPossible(e)) return 0;
    if (e.flags == PAYLOAD_FLAG_STORED) return produceStored(out, e, data, crc);
    RawInflater* z = RawInflater::open();
    if (!z) return 0;
    Production p = {out, e.unpackedSize, 0, 0};
    uint32_t consumed = 0;
    int ok = 1;
    while (ok && consumed < e.storedSize) {
        uint32_t chunk = e.storedSize - consumed < CONTENT_STEP ? e.storedSize - consumed : CONTENT_STEP;
        ok = pump(z, data + consumed, chunk, 0, &p);
        consumed += chunk;
        if (out.advance) out.advance(out.context, chunk);
    }
    // A stream that stops short of unpackedSize would leave the buffer's tail unset.
    ok = ok && pump(z, nullptr, 0, 1, &p) && p.produced == e.unpackedSize && (out.whole || handOver(&p));
    uint32_t running;
    RawInflater::close(z, &running);
    if (crc) *crc = running;
    return ok;
}
