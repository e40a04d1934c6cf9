// Table-driven decoding of one big-values code word.
#pragma once
#include "layer3/bit_reader.h"
#include "layer3/layer3_tables.h"

namespace layer3 {

// Reads one code word of a table with codes and answers x << 4 | y.
inline int decodePair(const HuffmanLookup& h, BitReader& r) {
    const uint32_t* pool = tables.huffmanPool;
    uint32_t entry = pool[h.root + (peekBits32(r) >> (32 - h.rootBits))];
    int bits = h.rootBits;
    while (entry & 0x80000000u) {
        r.pos += (uint32_t)bits;
        bits = (int)(entry >> 24 & 15);
        entry = pool[(entry & 0xFFFFFFu) + (peekBits32(r) >> (32 - bits))];
    }
    r.pos += entry >> 16 & 31;
    return (int)(entry & 0xFF);
}

}  // namespace layer3
