// Raw deflate (no zlib header or trailer) decompression of one entry at a time,
// with the CRC-32 of everything produced so far.
#pragma once
#include <stdint.h>
#include <zlib.h>

enum { INFLATE_FAILED = 0, INFLATE_INPUT_USED = 1, INFLATE_STREAM_END = 1, INFLATE_ROOM_FULL = 2 };

struct RawInflater {
    z_stream stream;
    uint32_t runningCrc;

    // A fresh context, or null when memory or the inflate set-up fails.
    static RawInflater* open();
    // Inflates input (null: keep what was left of the previous input) into room
    // bytes at output. Answers INFLATE_FAILED on a bad stream or on a stream that
    // ends while input is left, INFLATE_INPUT_USED when the input is used up with
    // room left, INFLATE_ROOM_FULL when the room is full; on the last two *room
    // becomes the count produced.
    static int feed(RawInflater* z, const void* input, uint32_t inputLength, void* output,
                    uint32_t* room);
    // Finishes the stream: INFLATE_FAILED, INFLATE_STREAM_END, or INFLATE_ROOM_FULL
    // when more output follows; *room becomes the count produced.
    static int drain(RawInflater* z, void* output, uint32_t* room);
    // Gives the running CRC, ends the stream and releases the context.
    static void close(RawInflater* z, uint32_t* crc);
};
