#include "payload/raw_inflater.h"
#include <stdlib.h>
#include <string.h>

RawInflater* RawInflater::open() {
    RawInflater* z = (RawInflater*)calloc(1, sizeof(RawInflater));
    if (!z) return nullptr;
    if (inflateInit2(&z->stream, -15) != Z_OK) {
        free(z);
        return nullptr;
    }
    z->runningCrc = (uint32_t)crc32(0L, Z_NULL, 0);
    return z;
}

static void account(RawInflater* z, const void* output, uint32_t* room) {
    uint32_t produced = *room - z->stream.avail_out;
    if (produced) z->runningCrc = (uint32_t)crc32(z->runningCrc, (const Bytef*)output, produced);
    *room = produced;
}

int RawInflater::feed(RawInflater* z, const void* input, uint32_t inputLength, void* output,
                      uint32_t* room) {
    z_stream& s = z->stream;
    s.next_out = (Bytef*)output;
    s.avail_out = *room;
    if (input) {
        s.next_in = (Bytef*)input;
        s.avail_in = inputLength;
    }
    while (s.avail_out > 0) {
        if (s.avail_in == 0) {
            account(z, output, room);
            return INFLATE_INPUT_USED;
        }
        int r = inflate(&s, Z_NO_FLUSH);
        // An ended stream consumes nothing more: input still left is trailing junk,
        // and waiting for it to be used up would never end.
        if (r == Z_STREAM_END && s.avail_in > 0) return INFLATE_FAILED;
        if (r != Z_OK && r != Z_STREAM_END) return INFLATE_FAILED;
    }
    account(z, output, room);
    return INFLATE_ROOM_FULL;
}

int RawInflater::drain(RawInflater* z, void* output, uint32_t* room) {
    z_stream& s = z->stream;
    s.next_out = (Bytef*)output;
    s.avail_out = *room;
    for (;;) {
        int r = inflate(&s, Z_FINISH);
        if (r == Z_STREAM_END) {
            account(z, output, room);
            return INFLATE_STREAM_END;
        }
        // With Z_FINISH zlib answers Z_BUF_ERROR both for a full room and for a
        // stream cut short; only the room tells them apart.
        if ((r == Z_OK || r == Z_BUF_ERROR) && s.avail_out == 0) {
            account(z, output, room);
            return INFLATE_ROOM_FULL;
        }
        if (r != Z_OK) return INFLATE_FAILED;
    }
}

void RawInflater::close(RawInflater* z, uint32_t* crc) {
    if (!z) return;
    if (crc) *crc = z->runningCrc;
    inflateEnd(&z->stream);
    free(z);
}
