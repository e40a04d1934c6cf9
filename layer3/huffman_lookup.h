// Table-driven decoding of one big-values code word.
#pragma once
#include <stdint.h>

#include "layer3/layer3_tables.h"

namespace layer3 {

// Decodes the code word at the top of `bits` (a table with codes) and answers
// x << 4 | y; *used becomes the code word's length.
inline int decodePair(const HuffmanLookup& h, uint64_t bits, int* used) {
    const uint32_t* pool = tables.huffmanPool;
    uint32_t entry = pool[h.root + (uint32_t)(bits >> (64 - h.rootBits))];
    int taken = 0, width = h.rootBits;
    while (entry & 0x80000000u) {
        taken += width;
        width = (int)(entry >> 24 & 15);
        entry = pool[(entry & 0xFFFFFFu) + (uint32_t)((bits << taken) >> (64 - width))];
    }
    *used = taken + (int)(entry >> 16 & 31);
    return (int)(entry & 0xFF);
}

}  // namespace layer3
