// Builds the decoder's tables from the standard's figures: band boundaries at
// 44100 Hz, Huffman codes, synthesis window coefficients, and the constants of
// the fast transforms.
#include "layer3/layer3_tables.h"

#include <math.h>
#include <string.h>

#include "layer3/huffman_codes.h"
#include "layer3/layer3_decoder.h"

namespace layer3 {

// The one shared table object, filled by initTables and then read by the decoding code, such as
// decodePair walking huffmanPool. Gains, powers, band limits and intensity ratios are computed
// directly; helpers lay out the band maps, fold windows and signs into the transform factors, and
// pack the Huffman codes into linked lookup levels in one pool. Nothing here locks, so building
// must finish before any decoding starts.
Tables tables;

// Which of the 18 DCT values feeds each of the 36 outputs: up from 9 to 17, down to 0, then up to
// 8. The turning points repeat a value.
const uint8_t longSource[36] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
const uint8_t shortSource[12] = {3, 4, 5, 5, 4, 3, 2, 1, 0, 0, 1, 2};

namespace {

// Band widths here and in shortBands44 are all even, since the band maps count in pairs of lines.
const int longBands44[23] = {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62,
                             74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
const int shortBands44[14] = {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192};
const uint8_t pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// slen1 and slen2 are read with the same 4-bit index: 15 gives lengths 4 and 3.
const uint8_t slen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
const uint8_t slen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
const double aliasC[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

// The synthesis window D[0..256] in units of 2^-16; D[257..511] mirror it.
const int32_t windowHalf[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5, -5, -6, -7, -7, -8, -9, -10,
    -11, -13, -14, -16, -17, -19, -21, -24, -26, -29, -31, -35, -38, -41, -45, -49, -53, -58,
    -63, -68, -73, -79, -85, -91, -97, -104, -111, -117, -125, -132, -139, -147, -154, -161,
    -169, -176, -183, -190, -196, -202, -208, -213, -218, -222, -225, -227, -228, -228, -227,
    -224, -221, -215, -208, -200, -189, -177, -163, -146, -127, -106, -83, -57, -29, 2, 36, 72,
    111, 153, 197, 244, 294, 347, 401, 459, 519, 581, 645, 711, 779, 848, 919, 991, 1064, 1137,
    1210, 1283, 1356, 1428, 1498, 1567, 1634, 1698, 1759, 1817, 1870, 1919, 1962, 2001, 2032,
    2057, 2075, 2085, 2087, 2080, 2063, 2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414,
    1280, 1131, 970, 794, 605, 402, 185, -45, -288, -545, -814, -1095, -1388, -1692, -2006,
    -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788, -5153, -5517, -5879, -6237, -6589,
    -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585, -9727, -9838,
    -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640,
    -7134, -6574, -5959, -5288, -4561, -3776, -2935, -2037, -1082, -70, 998, 2122, 3300, 4533,
    5818, 7154, 8540, 9975, 11455, 12980, 14548, 16155, 17799, 19478, 21189, 22929, 24694,
    26482, 28289, 30112, 31947, 33791, 35640, 37489, 39336, 41176, 43006, 44821, 46617, 48390,
    50137, 51853, 53534, 55178, 56778, 58333, 59838, 61289, 62684, 64019, 65290, 66494, 67629,
    68692, 69679, 70590, 71420, 72169, 72835, 73415, 73908, 74313, 74630, 74856, 74992, 75038,
};

// The standard's window coefficient D[i], with its sign alternating every 64.
double windowCoefficient(int i) {
    // Index 300 reads entry 212; its block 300 >> 6 = 4 is even, so the sign stays. The peak at
    // 256 is 75038 / 65536, about 1.145.
    double v = (i <= 256 ? windowHalf[i] : windowHalf[512 - i]) / 65536.0;
    return ((i >> 6) & 1) ? -v : v;
}

void addEntry(BandMap& map, int pairs, int start, int window, int band, int sfIndex, int pre) {
    BandEntry& e = map.entries[map.count++];
    e.pairs = (uint16_t)pairs;
    e.start = (uint16_t)start;
    e.window = (uint8_t)window;
    e.band = (uint8_t)band;
    e.sfIndex = (uint8_t)sfIndex;
    e.pretab = (uint8_t)pre;
}

void buildBandMaps(Tables& t) {
    const int* L = longBands44;
    const int* S = shortBands44;
    t.longMap.count = t.shortMap.count = t.mixedMap.count = 0;
    for (int b = 0; b < 22; ++b) addEntry(t.longMap, (L[b + 1] - L[b]) / 2, L[b], 3, b, b, pretab[b]);
    // The three windows' lines are interleaved, so window w of a band starts at 3 * S[b] + w. Band
    // 3, window 1 gives start 37, 2 pairs and scale factor 10.
    for (int b = 0; b < 13; ++b)
        for (int w = 0; w < 3; ++w)
            addEntry(t.shortMap, (S[b + 1] - S[b]) / 2, 3 * S[b] + w, w, b, 3 * b + w, 0);
    for (int b = 0; b < 8; ++b) addEntry(t.mixedMap, (L[b + 1] - L[b]) / 2, L[b], 3, b, b, 0);
    // Short bands begin at 3 because 3 * 12 = 36 is where the eight long bands end. Their scale
    // factors follow the long ones, at 8 to 37.
    for (int b = 3; b < 13; ++b)
        for (int w = 0; w < 3; ++w)
            addEntry(t.mixedMap, (S[b + 1] - S[b]) / 2, 3 * S[b] + w, w, b, 8 + 3 * (b - 3) + w, 0);
}

// Fills the lookup level at pool[at] (2^bits entries) with the codes that begin
// with `prefix` (prefixBits long). Answers 0, or 1 when the pool is too small.
int fillLevel(Tables& t, const HuffmanCodeTable& codes, int count, uint32_t at, int bits,
              uint32_t prefix, int prefixBits) {
    for (int v = 0; v < count; ++v) {
        int len = codes.lengths[v];
        // Skips codes that ended on an earlier level as well as those of another branch.
        if (len <= prefixBits || (uint32_t)(codes.codes[v] >> (len - prefixBits)) != prefix) continue;
        int rest = len - prefixBits;
        uint32_t value = (uint32_t)((v / codes.size) << 4 | (v % codes.size));
        if (rest <= bits) {
            // A short code fills every slot that begins with it: 3 bits 101 in an 8-bit level fill
            // slots 160 to 191. The entry stores only the bits used on this level, since
            // decodePair adds the widths of earlier levels itself.
            uint32_t low = (codes.codes[v] & ((1u << rest) - 1)) << (bits - rest);
            for (uint32_t k = 0; k < (1u << (bits - rest)); ++k)
                t.huffmanPool[at + low + k] = (uint32_t)rest << 16 | value;
            continue;
        }
        uint32_t slot = at + ((codes.codes[v] >> (rest - bits)) & ((1u << bits) - 1));
        if (t.huffmanPool[slot] & 0x80000000u) continue;  // subtable made already
        uint32_t subPrefix = codes.codes[v] >> (rest - bits);
        int deepest = 0;
        for (int u = 0; u < count; ++u) {
            int l = codes.lengths[u];
            if (l > prefixBits + bits && (uint32_t)(codes.codes[u] >> (l - prefixBits - bits)) == subPrefix)
                deepest = l - prefixBits - bits > deepest ? l - prefixBits - bits : deepest;
        }
        // At most 6 bits per sublevel; what is left goes one level deeper. Below an 8-bit root, a
        // 19-bit code is split 8 + 6 + 5.
        int subBits = deepest < 6 ? deepest : 6;
        uint32_t sub = t.huffmanPoolUsed;
        if (sub + (1u << subBits) > (uint32_t)kHuffmanPool) return 1;
        // Reserved before the recursion, so that deeper subtables are placed behind this one.
        t.huffmanPoolUsed += 1u << subBits;
        t.huffmanPool[slot] = 0x80000000u | (uint32_t)subBits << 24 | sub;
        if (fillLevel(t, codes, count, sub, subBits, subPrefix, prefixBits + bits)) return 1;
    }
    return 0;
}

void buildHuffman(Tables& t) {
    t.huffmanPoolUsed = 0;
    // fillLevel takes a set top bit as a finished subtable, so old entries must be cleared before
    // building again.
    memset(t.huffmanPool, 0, sizeof t.huffmanPool);
    uint32_t rootOf[32];
    for (int n = 0; n < 32; ++n) {
        const HuffmanCodeTable& codes = bigValueCodes(n);
        HuffmanLookup& h = t.bigValues[n];
        h.linbits = codes.linbits;
        h.empty = codes.codes == nullptr;
        h.root = 0;
        h.rootBits = 0;
        if (h.empty) continue;
        // Tables sharing code words share their lookup.
        int same = -1;
        // Equal code pointers mean equal words; such tables differ only in linbits, which is
        // already set above.
        for (int m = 0; m < n; ++m)
            if (bigValueCodes(m).codes == codes.codes) same = m;
        if (same >= 0) {
            h.root = rootOf[same];
            h.rootBits = t.bigValues[same].rootBits;
            rootOf[n] = h.root;
            continue;
        }
        int count = codes.size * codes.size, longest = 0;
        for (int v = 0; v < count; ++v) longest = codes.lengths[v] > longest ? codes.lengths[v] : longest;
        h.rootBits = longest < 8 ? longest : 8;
        h.root = t.huffmanPoolUsed;
        t.huffmanPoolUsed += 1u << h.rootBits;
        fillLevel(t, codes, count, h.root, h.rootBits, 0, 0);
        rootOf[n] = h.root;
    }
    for (int q = 0; q < 2; ++q) {
        const HuffmanCodeTable& codes = quadCodes(q);
        for (int v = 0; v < 16; ++v) {
            int len = codes.lengths[v];
            // The index is the next 6 bits. A 4-bit code 0101 fills slots 20 to 23, each holding
            // the length above the 4-bit value.
            uint32_t low = (uint32_t)codes.codes[v] << (6 - len);
            for (uint32_t k = 0; k < (1u << (6 - len)); ++k) t.quad[q][low + k] = (uint8_t)(len << 4 | v);
        }
    }
}

void buildTransforms(Tables& t) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 8; ++i) {
        // Normalised so that cs * cs + ca * ca = 1: -0.6 gives about 0.857 and -0.514.
        double s = sqrt(1.0 + aliasC[i] * aliasC[i]);
        t.aliasCs[i] = (float)(1.0 / s);
        t.aliasCa[i] = (float)(aliasC[i] / s);
    }
    // The standard's windows of block types 0-3.
    double win[4][36];
    for (int i = 0; i < 36; ++i) {
        double longSin = sin(pi / 36 * (i + 0.5));
        win[0][i] = longSin;
        win[1][i] = i < 18 ? longSin : i < 24 ? 1.0 : i < 30 ? sin(pi / 12 * (i - 18 + 0.5)) : 0.0;
        win[3][i] = i < 6 ? 0.0 : i < 12 ? sin(pi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : longSin;
        // Left at zero because short blocks take their window from shortWindow.
        win[2][i] = 0.0;
    }
    // Sample i of the 36-point IMDCT is +-y[longSource[i]], y the DCT-IV of the 18
    // lines; y[m] = z[m] / (2 cos(pi (2m + 1) / 72)) with z from two 9-point DCTs.
    for (int odd = 0; odd < 2; ++odd) {
        for (int type = 0; type < 4; ++type)
            for (int i = 0; i < 36; ++i) {
                int m = longSource[i];
                double sign = i < 9 ? 1.0 : -1.0;
                // Odd subbands need their odd time samples negated. Doing it in the window costs
                // nothing later, and as 18 is even, both overlapping halves get the same sign.
                if (odd && (i & 1)) sign = -sign;
                t.longWindow[odd][type][i] = (float)(win[type][i] * sign / (2.0 * cos(pi * (2 * m + 1) / 72)));
            }
        for (int i = 0; i < 12; ++i) {
            double sign = i < 3 ? 1.0 : -1.0;
            if (odd && (i & 1)) sign = -sign;
            t.shortWindow[odd][i] = (float)(sin(pi / 12 * (i + 0.5)) * sign);
        }
    }
    // Four rows are enough: the cosines of row 4 are only 0 or +-1, and rows 5 to 8 mirror 3 to 0
    // with the sign changed for odd j.
    for (int m = 0; m < 4; ++m)
        for (int j = 0; j < 9; ++j) t.dct9[j][m] = (float)cos(pi * (2 * m + 1) * j / 18);
    for (int m = 0; m < 9; ++m) t.oddTwiddle[m] = (float)(1.0 / (2.0 * cos(pi * (2 * m + 1) / 36)));
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 6; ++k) t.dct6[m][k] = (float)cos(pi * (2 * m + 1) * (2 * k + 1) / 24);
    int at = 0;
    // Factors lie stage after stage, 16 + 8 + 4 + 2 + 1 = 31 in all, so a reader must keep this
    // order.
    for (int n = 32; n >= 2; n /= 2)
        for (int k = 0; k < n / 2; ++k) t.dct64[at++] = (float)(1.0 / (2.0 * cos((2 * k + 1) * pi / (2 * n))));
    // Output j (0-15) adds W0 x P + W1 x Q of each history step pair; output 32 - j
    // (j 1-15) adds W2 x P + W3 x Q, with P and Q the two halves kept per step.
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 16; ++j) {
            t.synthWindow[i][0][j] = (float)(windowCoefficient(64 * i + j) * 32767.0);
            t.synthWindow[i][1][j] = (float)(-windowCoefficient(64 * i + 32 + j) * 32767.0);
            t.synthWindow[i][2][j] = j ? (float)(-windowCoefficient(64 * i + 32 - j) * 32767.0) : 0.0f;
            t.synthWindow[i][3][j] = j ? (float)(-windowCoefficient(64 * i + 64 - j) * 32767.0) : 0.0f;
        }
        // Output 16 falls between the ranges 0-15 and 17-31 covered above, so it has its own
        // factor.
        t.synthMiddle[i] = (float)(-windowCoefficient(64 * i + 48) * 32767.0);
    }
}

}  // namespace

void initTables() {
    Tables& t = tables;
    // 2^x and n^(4/3) through exp2 and log2: the same floats as pow gives, without the
    // runtime's general pow (2 KB) in the setup.
    for (int k = 0; k < kGainEntries; ++k) t.gain[k] = (float)exp2(-(k - 46) / 4.0);
    t.power[0] = 0.0f;
    for (int n = 1; n < kPowerEntries; ++n) t.power[n] = (float)exp2(log2((double)n) * (4.0 / 3.0));
    for (int i = 0; i < 23; ++i) {
        t.longBounds[i] = longBands44[i];
        int limit = (longBands44[i] + 7) / 18 + 1;
        t.longLimit[i] = limit > 32 ? 32 : limit;
    }
    for (int i = 0; i < 14; ++i) {
        t.shortBounds[i] = shortBands44[i];
        int limit = shortBands44[i] ? (3 * shortBands44[i] - 1) / 18 + 1 : 1;
        t.shortLimit[i] = limit > 32 ? 32 : limit;
    }
    memcpy(t.slen[0], slen1, 16);
    memcpy(t.slen[1], slen2, 16);
    buildBandMaps(t);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 16; ++i) {
        double tn = tan(i * pi / 12);
        double left = tn / (1.0 + tn), right = 1.0 / (1.0 + tn);
        t.intensity[0][0][i] = (float)left;
        t.intensity[0][1][i] = (float)right;
        t.intensity[1][0][i] = (float)(left * sqrt(2.0));
        t.intensity[1][1][i] = (float)(right * sqrt(2.0));
    }
    buildTransforms(t);
    buildHuffman(t);
}

}  // namespace layer3
