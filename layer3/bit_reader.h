// Most-significant-first bit reading over a frame buffer. Reads peek eight bytes
// from the current byte; the callers keep every position well inside the buffer.
#pragma once
#include <stdint.h>
#include <string.h>

namespace layer3 {

struct BitReader {
    const uint8_t* base;
    uint32_t pos;  // in bits from base
};

inline uint32_t peekBits32(const BitReader& r) {
    uint64_t word;
    memcpy(&word, r.base + (r.pos >> 3), 8);
    word = __builtin_bswap64(word);
    return (uint32_t)((word << (r.pos & 7)) >> 32);
}

// The next bits, left-aligned; at least the top 57 are the stream's.
inline uint64_t peekBits64(const BitReader& r) {
    uint64_t word;
    memcpy(&word, r.base + (r.pos >> 3), 8);
    return __builtin_bswap64(word) << (r.pos & 7);
}

// Up to 32 bits; 0 bits yield 0.
inline uint32_t readBits(BitReader& r, int count) {
    if (count == 0) return 0;
    uint32_t v = peekBits32(r) >> (32 - count);
    r.pos += (uint32_t)count;
    return v;
}

inline uint32_t readBit(BitReader& r) {
    uint32_t v = (r.base[r.pos >> 3] >> (7 - (r.pos & 7))) & 1;
    ++r.pos;
    return v;
}

}  // namespace layer3
