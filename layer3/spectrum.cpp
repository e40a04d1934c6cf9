/*
 * Turns the bits of one granule and channel into requantised spectral lines. readScaleFactors runs
 * first, and the bit count it returns must be passed to the spectrum decoder as part2, so that the
 * remaining Huffman budget is right. decodeValues then walks the Huffman pairs and a band map in
 * step: a BandCursor supplies position, stride and gain, so each value is scaled and stored as
 * soon as it is decoded. The middle/side variant combines the side signal with the middle signal
 * in the same pass, so channel 0 has to be decoded before it.
 */
#include "layer3/spectrum.h"

#include <string.h>

#include "layer3/huffman_lookup.h"
#include "layer3/layer3_tables.h"

namespace layer3 {

int readScaleFactors(BitReader& r, int* sf, const GranuleInfo& g) {
    int len1 = tables.slen[0][g.scalefacCompress], len2 = tables.slen[1][g.scalefacCompress];
    if (g.blockType == 2) {
        int first = g.mixedBlock ? 17 : 18;  // mixed: 8 long bands and short bands 3-5
        // Short blocks fill 18 + 18 = 36 values, mixed ones 17 + 18 = 35; the rest of the 39 are
        // zeroed because the last bands carry no scale factor in the stream.
        int i = 0;
        for (; i < first; ++i) sf[i] = (int)readBits(r, len1);
        for (int k = 0; k < 18; ++k, ++i) sf[i] = (int)readBits(r, len2);
        for (; i < 39; ++i) sf[i] = 0;
        return first * len1 + 18 * len2;
    }
    static const int groupStart[5] = {0, 6, 11, 16, 21};
    int bits = 0;
    for (int group = 0; group < 4; ++group) {
        // Bit 3 selects group 0, so scfsi 8 keeps bands 0-5. The > 0 test matters for granule 0:
        // shifting its -1 would set every bit and skip all groups. Kept groups cost no bits, so sf
        // must still hold this channel's values from granule 0.
        if (g.scfsi > 0 && (g.scfsi >> (3 - group)) & 1) continue;  // keeps granule 0's values
        int len = group < 2 ? len1 : len2;
        for (int b = groupStart[group]; b < groupStart[group + 1]; ++b) sf[b] = (int)readBits(r, len);
        bits += len * (groupStart[group + 1] - groupStart[group]);
    }
    sf[21] = 0;
    return bits;
}

namespace {

struct BandCursor {
    const BandEntry* next;
    const BandEntry* end;
    int left;    // pairs left in the current entry
    int pos;
    int step;
    int window;
    int band;
    float scale;
};

// Takes the next entry of the band map; 0 when the map is used up (corrupt data).
inline int nextEntry(BandCursor& c, const int* sf, const GranuleInfo& g) {
    if (c.next == c.end) return 0;
    const BandEntry& e = *c.next++;
    c.left = e.pairs;
    c.pos = e.start;
    c.window = e.window;
    c.band = e.band;
    // One scale factor step is 2 or 4 gain entries, and an entry is a factor of 2^(-1/4). With
    // scalefacScale 1, a scale factor of 3 moves 12 entries, which divides by 8.
    int shift = 1 + g.scalefacScale;
    int index;
    if (e.window == 3) {
        c.step = 1;
        index = g.gain + ((sf[e.sfIndex] + (g.preflag ? e.pretab : 0)) << shift);
    } else {
        c.step = 3;
        index = g.windowGain[e.window] + (sf[e.sfIndex] << shift);
    }
    c.scale = tables.gain[index];  // at most 258 + 56 + 15 x 4 = 374
    return 1;
}

// s0 must still hold the middle value at pos, so a position may be stored only once per pass.
template <bool MidSide>
inline void store(float* s0, float* s1, int pos, float value) {
    if (MidSide) {
        float m = s0[pos];
        s0[pos] = m + value;
        s1[pos] = m - value;
    } else {
        s0[pos] = value;
    }
}

// One big-values magnitude: linbits and sign from `bits` (the stream ahead,
// `used` of them taken), requantised; 0 stores nothing.
template <bool MidSide>
inline void bigValue(uint64_t bits, int& used, int magnitude, int linbits, BandCursor& c, int* highest,
                     float* s0, float* s1, int pos) {
    if (!magnitude) return;
    if (magnitude == 15 && linbits) {
        // The linbits are the next bits of the stream, moved to the top of the word and shifted
        // down. With 13 of them the magnitude reaches 15 + 8191 = 8206, the last entry of
        // tables.power.
        magnitude += (int)((bits << used) >> (64 - linbits));
        used += linbits;
    }
    float v = tables.power[magnitude] * c.scale;
    int negative = (int)((bits << used) >> 63);
    ++used;
    store<MidSide>(s0, s1, pos, negative ? -v : v);
    highest[c.window] = c.band;
}

// A pair of a table without linbits, without branches on the values: a zero
// value reads no sign bit and stores +0 (or leaves M unchanged).
template <bool MidSide>
inline void smallPair(uint64_t bits, int& used, int x, int y, BandCursor& c, int* highest, float* s0, float* s1,
                      int pos) {
    int hasX = x != 0, hasY = y != 0;
    uint32_t signX = (uint32_t)((bits << used) >> 63) & (uint32_t)hasX;
    used += hasX;
    uint32_t signY = (uint32_t)((bits << used) >> 63) & (uint32_t)hasY;
    used += hasY;
    float vx = tables.power[x] * c.scale, vy = tables.power[y] * c.scale;
    uint32_t ux, uy;
    memcpy(&ux, &vx, 4);
    memcpy(&uy, &vy, 4);
    // Flipping bit 31 negates the float; the sign was masked to 0 for a zero value, so that one
    // stays +0.
    ux ^= signX << 31;
    uy ^= signY << 31;
    memcpy(&vx, &ux, 4);
    memcpy(&vy, &uy, 4);
    store<MidSide>(s0, s1, pos, vx);
    store<MidSide>(s0, s1, pos + c.step, vy);
    int w = c.window;
    highest[w] = (hasX | hasY) ? c.band : highest[w];
}

template <bool MidSide>
int decodeValues(BitReader& reader, float* s0, float* s1, const int* sf, GranuleInfo& g, int part2) {
    // A local reader, so that stores of values and band numbers need not reload it.
    BitReader r = reader;
    // A failure returns before reader.pos is written, so the caller's reader stays where it was,
    // though the spectrum may be partly filled.
    int budget = g.part23Length - part2;
    if (budget < 0) return 0;
    uint32_t end = r.pos + (uint32_t)budget;
    // Starting from side = 0 means left = right = middle, so lines that are never stored are
    // already correct.
    if (MidSide) memcpy(s1, s0, 576 * sizeof(float));
    else memset(s0, 0, 576 * sizeof(float));

    const BandMap& map = g.blockType != 2 ? tables.longMap : g.mixedBlock ? tables.mixedMap : tables.shortMap;
    BandCursor c = {map.entries, map.entries + map.count, 0, 0, 1, 3, 0, 0.0f};
    int highest[4] = {-1, -1, -1, -1};
    // Short bands of a mixed block start at 3, so top below is at least 3 and maxSubband comes
    // from shortLimit even if only the long part has values.
    if (g.blockType == 2 && g.mixedBlock) highest[0] = highest[1] = highest[2] = 2;

    int regionPairs[3];
    int bv = g.bigValues;
    // Clips the regions to bigValues: with starts 20 and 50, 40 pairs split into 20, 20, 0 and 60
    // into 20, 30, 10.
    if (bv <= g.region1Start) {
        regionPairs[0] = bv, regionPairs[1] = 0, regionPairs[2] = 0;
    } else if (bv <= g.region2Start) {
        regionPairs[0] = g.region1Start, regionPairs[1] = bv - g.region1Start, regionPairs[2] = 0;
    } else {
        regionPairs[0] = g.region1Start, regionPairs[1] = g.region2Start - g.region1Start;
        regionPairs[2] = bv - g.region2Start;
    }

    for (int region = 0; region < 3; ++region) {
        int n = regionPairs[region];
        const HuffmanLookup& h = tables.bigValues[g.tableSelect[region]];
        while (n > 0) {
            if (c.left == 0 && !nextEntry(c, sf, g)) return 0;
            // Each run ends at a region or band boundary, so table and scale are constant within
            // it.
            int k = n < c.left ? n : c.left;
            n -= k;
            c.left -= k;
            if (h.empty) {
                c.pos += 2 * k * c.step;
                continue;
            }
            for (; k > 0; --k) {
                // Code word (up to 19 bits), linbits and signs (up to 28) in one look.
                uint64_t bits = peekBits64(r);
                int used;
                int xy = decodePair(h, bits, &used);
                int x = xy >> 4, y = xy & 15;
                int pos = c.pos;
                if (h.linbits) {
                    bigValue<MidSide>(bits, used, x, h.linbits, c, highest, s0, s1, pos);
                    bigValue<MidSide>(bits, used, y, h.linbits, c, highest, s0, s1, pos + c.step);
                } else {
                    smallPair<MidSide>(bits, used, x, y, c, highest, s0, s1, pos);
                }
                r.pos += (uint32_t)used;
                c.pos = pos + 2 * c.step;
                if (r.pos > end) return 0;
            }
        }
    }

    // Count1 region: quadruples of magnitudes 0 or 1.
    const uint8_t* quad = tables.quad[g.count1Table];
    // Two pairs make a quadruple: 101 big-value pairs leave 187, hence 93 quadruples, and the last
    // two lines keep their initial value.
    int quads = (288 - bv) / 2;
    while (quads > 0 && r.pos < end) {
        uint32_t entry = quad[peekBits32(r) >> 26];
        uint32_t len = entry >> 4;
        if (r.pos + len > end) break;  // the budget ends inside the code word
        r.pos += len;
        --quads;
        int stop = 0;
        for (int i = 0; i < 4 && !stop; ++i) {
            // Bands are counted in pairs, so a quadruple may change band, and with it scale and
            // window, between its second and third value.
            if (!(i & 1)) {
                if (c.left == 0 && !nextEntry(c, sf, g)) return 0;
                --c.left;
            }
            if ((entry >> (3 - i)) & 1) {
                // The budget ends before a sign bit: this value is dropped, and those already
                // stored stay.
                if (r.pos >= end) {
                    stop = 1;
                    break;
                }
                store<MidSide>(s0, s1, c.pos, readBit(r) ? -c.scale : c.scale);
                highest[c.window] = c.band;
            }
            c.pos += c.step;
        }
        if (stop) break;
    }

    if (r.pos > end) return 0;
    // Skips any bits left in the budget, so the next read starts right after this granule's data.
    reader.pos = end;

    int top = 0;
    for (int w = 0; w < 3; ++w) {
        // Turns the last nonzero band into a count, 0 when there was none: highest 4, 6, -1 gives
        // 5, 7, 0 and top 7.
        g.maxBand[w] = highest[w] + 1;
        top = g.maxBand[w] > top ? g.maxBand[w] : top;
    }
    g.maxBandLong = highest[3] + 1;
    if (g.blockType == 2 && top > 0) g.maxSubband = tables.shortLimit[top];
    else g.maxSubband = tables.longLimit[g.maxBandLong];
    return 1;
}

}  // namespace

// The null second spectrum is never touched, since the false instance only writes s0.
int decodeSpectrum(BitReader& r, float* spectrum, const int* sf, GranuleInfo& g, int part2) {
    return decodeValues<false>(r, spectrum, nullptr, sf, g, part2);
}

int decodeSpectrumMidSide(BitReader& r, float* s0, float* s1, const int* sf, GranuleInfo& g, int part2) {
    return decodeValues<true>(r, s0, s1, sf, g, part2);
}

}  // namespace layer3
