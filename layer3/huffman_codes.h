// The standard's Huffman code words for Layer III, from which the decoding
// tables are built at start-up.
#pragma once
#include <stdint.h>

namespace layer3 {

struct HuffmanCodeTable {
    const uint16_t* codes;  // code word of value pair (x, y) at x * size + y; null: no codes
    const uint8_t* lengths;
    int size;               // values per axis (0 for the quadruple tables: 16 entries)
    int linbits;
};

// Big-value table 0-31; tables 0, 4 and 14 have no codes.
const HuffmanCodeTable& bigValueCodes(int table);
// Quadruple table 0 (A) or 1 (B).
const HuffmanCodeTable& quadCodes(int table);

}  // namespace layer3
