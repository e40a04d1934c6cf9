// Process-wide tables of the Layer III decoder, computed once by initTables in
// double precision and kept as single-precision floats.
#pragma once
#include <stdint.h>

namespace layer3 {

// One step of a band map: the value pairs of one scale factor band (of one
// window for short blocks), where they go and which scale factor they take.
struct BandEntry {
    uint16_t pairs;
    uint16_t start;     // first spectrum position
    uint8_t window;     // 0-2 short windows, 3 long
    uint8_t band;
    uint8_t sfIndex;    // position of its scale factor in the channel's 39
    uint8_t pretab;     // preemphasis of a long band, else 0
};

struct BandMap {
    BandEntry entries[39];
    int count;
};

// Big-value Huffman decoding: a first lookup of rootBits bits, then subtables.
// An entry is a leaf (bit 31 clear: bits 16-20 code length at this level, bits 0-7
// x << 4 | y) or a link (bit 31 set: bits 24-27 subtable bits, bits 0-23 pool index).
struct HuffmanLookup {
    uint32_t root;      // pool index of the first lookup; unused when empty
    int rootBits;
    int linbits;
    int empty;          // tables 0, 4, 14: every pair is (0, 0) and costs no bits
};

enum {
    kGainEntries = 378,
    kPowerEntries = 8207,
    kHuffmanPool = 1 << 15,
};

struct Tables {
    float gain[kGainEntries];        // 2^(-(k - 46) / 4)
    float power[kPowerEntries];      // n^(4/3)
    int longBounds[23];              // L[0..22]
    int shortBounds[14];             // S[0..13], per window
    int longLimit[23];               // subbands reached below long band i
    int shortLimit[14];
    uint8_t slen[2][16];             // scale factor bit counts by scalefac_compress
    BandMap longMap, shortMap, mixedMap;
    float intensity[2][2][16];       // [middle/side on][0 left, 1 right][position]
    float aliasCs[8], aliasCa[8];
    float longWindow[2][4][36];      // [odd subband][block type], IMDCT normalisation folded in
    float shortWindow[2][12];
    float dct9[9][4];                // [j][m]: cos(pi (2m + 1) j / 18)
    float oddTwiddle[9];             // 1 / (2 cos(pi (2m + 1) / 36))
    float dct6[6][6];                // cos(pi (2m + 1)(2k + 1) / 24)
    float dct64[31];                 // 1 / (2 cos((2k + 1) pi / 2N)), N = 32, 16, 8, 4, 2
    // The window D[i] x 32767 per pair of history steps: [0], [1] weigh P and Q for
    // outputs 0-15, [2], [3] for outputs 32 - j; synthMiddle weighs Q[16] for output 16.
    alignas(16) float synthWindow[8][4][16];
    float synthMiddle[8];
    HuffmanLookup bigValues[32];
    uint8_t quad[2][64];             // count1 tables by 6 bits: length << 4 | vwxy
    uint32_t huffmanPool[kHuffmanPool];
    uint32_t huffmanPoolUsed;
};

extern Tables tables;

// Where the windowed IMDCT sample i takes its transform value from.
extern const uint8_t longSource[36];
extern const uint8_t shortSource[12];

}  // namespace layer3
