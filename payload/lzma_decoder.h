// Decoding of one LZMA stream of known size, as the archive stores it: five bytes of
// properties (the lc/lp/pb byte, then the dictionary size, little-endian) followed by
// the range coder's bytes, without an end marker.
#pragma once
#include <stdint.h>

enum { LZMA_HEADER_SIZE = 5 };

struct LzmaJob {
    // Gives the next input bytes: 0 with at least one byte, anything else when there
    // is no more (the stream then fails if it still needs some).
    int (*more)(void* context, const unsigned char** bytes, uint32_t* length);
    // Room for the whole content (unpackedSize bytes), or null: the decoder then keeps
    // a window of its own, no larger than the dictionary or the content, and hands the
    // content to piece as the window fills.
    unsigned char* whole;
    // Takes the content in order (with whole set: once, at the end); answers 0 to go
    // on. May be null.
    int (*piece)(void* context, const unsigned char* bytes, uint32_t length);
    void* context;
};

// The window a stream with this header needs for a content of unpackedSize bytes
// when no whole room is given; 0 when the header is not one of LZMA's.
uint32_t lzmaWindowSize(const unsigned char* header, uint32_t unpackedSize);
// Decodes exactly unpackedSize bytes. 1 when the stream gave them, used all its
// input doing so and ended cleanly, and every piece was taken; 0 on a bad header,
// corrupt data, input that ends early or runs on, memory that fails, or a piece refused.
int decodeLzma(const LzmaJob& job, uint32_t unpackedSize);

// The same decoding taken a part at a time, for a stream that holds several contents
// one after another: each call goes on to a given count of bytes out, and the pieces
// handed to the job end there. The job must stay in place until the stream is closed.
struct LzmaStream;
// Reads the header and the range coder's first bytes; null on a bad header or when
// memory fails.
LzmaStream* openLzmaStream(const LzmaJob& job, uint32_t unpackedSize);
// Decodes on until produced bytes (of unpackedSize) are out in all and handed over.
// 1 on success; 0 on a fault, a refused piece or a count beyond unpackedSize, after
// which every call fails.
int lzmaDecodeUntil(LzmaStream* stream, uint32_t produced);
// 1 when all unpackedSize bytes are out and the stream ended there cleanly, its input
// used up, as decodeLzma requires.
int lzmaFinish(LzmaStream* stream);
void closeLzmaStream(LzmaStream* stream);
