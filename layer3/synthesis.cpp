#include "layer3/synthesis.h"

#include <string.h>

#include "layer3/layer3_tables.h"

namespace layer3 {

namespace {

// Four floats in one SSE register where the target has one (GCC and clang).
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 load4(const float* p) {
    Float4 v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline Float4 splat(float x) { return Float4{x, x, x, x}; }

inline void store4(float* p, Float4 v) { memcpy(p, &v, sizeof v); }

inline Float4 reverse4(Float4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

}  // namespace

void antialias(float* spectrum, const GranuleInfo& g) {
    int boundaries;
    if (g.blockType == 2) boundaries = g.mixedBlock ? 1 : 0;
    else boundaries = g.maxSubband - 1;
    Float4 cs0 = load4(tables.aliasCs), cs1 = load4(tables.aliasCs + 4);
    Float4 ca0 = load4(tables.aliasCa), ca1 = load4(tables.aliasCa + 4);
    for (int b = 0; b < boundaries; ++b) {
        // Butterfly i joins line 18b + 17 - i below the boundary and 18(b + 1) + i above.
        float* lower = spectrum + 18 * b + 10;
        float* upper = spectrum + 18 * (b + 1);
        Float4 l0 = reverse4(load4(lower + 4)), l1 = reverse4(load4(lower));  // i = 0-3, 4-7
        Float4 u0 = load4(upper), u1 = load4(upper + 4);
        store4(lower + 4, reverse4(l0 * cs0 - u0 * ca0));
        store4(lower, reverse4(l1 * cs1 - u1 * ca1));
        store4(upper, u0 * cs0 + l0 * ca0);
        store4(upper + 4, u1 * cs1 + l1 * ca1);
    }
}

namespace {

// F[m] = sum over j of e[j] cos(pi (2m + 1) j / 18), m = 0..8; F[8 - m] differs
// from F[m] only in the sign of the odd terms. Lanes are m = 0..3.
inline void dct9(const float* e, float* f) {
    const float (*c)[4] = tables.dct9;
    Float4 even = splat(e[0]) + splat(e[2]) * load4(c[2]) + splat(e[4]) * load4(c[4]) +
                  splat(e[6]) * load4(c[6]) + splat(e[8]) * load4(c[8]);
    Float4 odd = splat(e[1]) * load4(c[1]) + splat(e[3]) * load4(c[3]) + splat(e[5]) * load4(c[5]) +
                 splat(e[7]) * load4(c[7]);
    Float4 sum = even + odd, difference = even - odd;
    for (int m = 0; m < 4; ++m) {
        f[m] = sum[m];
        f[8 - m] = difference[m];
    }
    f[4] = e[0] - e[2] + e[4] - e[6] + e[8];
}

// z[m] with y[m] = z[m] / (2 cos(pi (2m + 1) / 72)) the 18-point DCT-IV of x; the
// factor lives in the windows.
inline void dct18(const float* x, float* z) {
    float even[9], odd[9], fe[9], fo[9];
    // u[k] = x[k] + x[k - 1]; even part u[2j], odd part u[2j + 1] + u[2j - 1].
    even[0] = x[0];
    odd[0] = x[1] + x[0];
    for (int j = 1; j < 9; ++j) {
        even[j] = x[2 * j] + x[2 * j - 1];
        odd[j] = (x[2 * j + 1] + x[2 * j]) + (x[2 * j - 1] + x[2 * j - 2]);
    }
    dct9(even, fe);
    dct9(odd, fo);
    for (int m = 0; m < 9; ++m) {
        float o = fo[m] * tables.oddTwiddle[m];
        z[m] = fe[m] + o;
        z[17 - m] = fe[m] - o;
    }
}

// The two blocks stay out of line: -O3 would inline each at every call in hybrid, which
// makes it 7 KB larger in the setup and runs more instructions, not fewer.
__attribute__((noinline)) void longBlock(const float* in, const float* window, const float* add, float* fill,
                                         float (*out)[32], int sb) {
    float z[18];
    dct18(in, z);
    // Sample i takes z[longSource[i]]: i + 9, then 26 - i, then i - 27.
    for (int i = 0; i < 9; ++i) out[i][sb] = add[i] + window[i] * z[9 + i];
    for (int i = 9; i < 18; ++i) out[i][sb] = add[i] + window[i] * z[26 - i];
    for (int i = 18; i < 27; ++i) fill[i - 18] = window[i] * z[26 - i];
    for (int i = 27; i < 36; ++i) fill[i - 18] = window[i] * z[i - 27];
}

__attribute__((noinline)) void shortBlock(const float* in, const float* window, const float* add, float* fill,
                                          float (*out)[32], int sb) {
    float block[36] = {0};
    for (int w = 0; w < 3; ++w) {
        float y[6];
        for (int m = 0; m < 6; ++m) {
            const float* c = tables.dct6[m];
            y[m] = in[w] * c[0] + in[3 + w] * c[1] + in[6 + w] * c[2] + in[9 + w] * c[3] + in[12 + w] * c[4] +
                   in[15 + w] * c[5];
        }
        float* at = block + 6 + 6 * w;
        for (int i = 0; i < 12; ++i) at[i] += window[i] * y[shortSource[i]];
    }
    for (int i = 0; i < 18; ++i) out[i][sb] = add[i] + block[i];
    for (int i = 0; i < 18; ++i) fill[i] = block[18 + i];
}

}  // namespace

void hybrid(Layer3Decoder* d, int ch, float* spectrum, float (*out)[32], const GranuleInfo& g) {
    int s = d->overlapSlot[ch];
    const float* add = d->overlap[s][ch];
    float* fill = d->overlap[1 - s][ch];
    d->overlapSlot[ch] = 1 - s;
    int sb = 0;
    if (g.mixedBlock) {
        for (; sb < 2; ++sb)
            longBlock(spectrum + 18 * sb, tables.longWindow[sb & 1][0], add + 18 * sb, fill + 18 * sb, out, sb);
    }
    for (; sb < g.maxSubband && sb < 32; sb += 2)
        for (int k = sb; k < sb + 2; ++k) {
            if (g.blockType == 2)
                shortBlock(spectrum + 18 * k, tables.shortWindow[k & 1], add + 18 * k, fill + 18 * k, out, k);
            else
                longBlock(spectrum + 18 * k, tables.longWindow[k & 1][g.blockType], add + 18 * k, fill + 18 * k,
                          out, k);
        }
    for (; sb < 32; ++sb)
        for (int i = 0; i < 18; ++i) {
            out[i][sb] = add[18 * sb + i];
            fill[18 * sb + i] = 0.0f;
        }
}

namespace {

// a[i] = sum over k of x[k] cos((2k + 1) i pi / 2N), by halving recursively.
template <int N>
struct Dct {
    static inline void run(const float* x, float* a, const float* factors) {
        float sums[N / 2], diffs[N / 2], evens[N / 2], odds[N / 2];
        for (int k = 0; k < N / 2; ++k) {
            sums[k] = x[k] + x[N - 1 - k];
            diffs[k] = (x[k] - x[N - 1 - k]) * factors[k];
        }
        Dct<N / 2>::run(sums, evens, factors + N / 2);
        Dct<N / 2>::run(diffs, odds, factors + N / 2);
        for (int i = 0; i < N / 2 - 1; ++i) {
            a[2 * i] = evens[i];
            a[2 * i + 1] = odds[i] + odds[i + 1];
        }
        a[N - 2] = evens[N / 2 - 1];
        a[N - 1] = odds[N / 2 - 1];
    }
};

template <>
struct Dct<1> {
    static inline void run(const float* x, float* a, const float*) { a[0] = x[0]; }
};

}  // namespace

// History layout per channel and step s (16 steps): bank 0 holds P[0..15] at 16 s
// (P[16] is always 0), bank 1 holds Q[0..15] at 16 s and Q[16] at 256 + s, where
// P[j] = a[16 + j] and Q[j] = a[16 - j] of the step's matrixing.
void synthesize(Layer3Decoder* d, int ch, const float* samples) {
    if (ch == 0) d->synthOffset = (d->synthOffset - 1) & 15;
    int offset = d->synthOffset;
    float a[32];
    Dct<32>::run(samples, a, tables.dct64);
    float* bankP = d->synthHistory[ch][0];
    float* bankQ = d->synthHistory[ch][1];
    float* p = bankP + 16 * offset;
    float* q = bankQ + 16 * offset;
    for (int j = 0; j < 16; ++j) p[j] = a[16 + j];
    for (int j = 0; j < 16; ++j) q[j] = a[16 - j];
    bankQ[256 + offset] = a[0];

    // Outputs j and 32 - j share their history values.
    float low[16] = {0}, high[16] = {0};
    float middle = 0.0f;
    for (int i = 0; i < 8; ++i) {
        int stepP = (offset + 2 * i) & 15, stepQ = (offset + 2 * i + 1) & 15;
        const float* __restrict pv = bankP + 16 * stepP;
        const float* __restrict qv = bankQ + 16 * stepQ;
        const float (*w)[16] = tables.synthWindow[i];
        for (int j = 0; j < 16; ++j) {
            low[j] += w[0][j] * pv[j] + w[1][j] * qv[j];
            high[j] += w[2][j] * pv[j] + w[3][j] * qv[j];
        }
        middle += tables.synthMiddle[i] * bankQ[256 + stepQ];
    }
    float* out = d->pcm + d->pcmPos + ch;
    for (int j = 0; j < 16; ++j) out[2 * j] = low[j];
    out[32] = middle;
    for (int j = 1; j < 16; ++j) out[2 * (32 - j)] = high[j];
}

void synthesizeMono(Layer3Decoder* d, const float* samples) {
    synthesize(d, 0, samples);
    float* out = d->pcm + d->pcmPos;
    for (int j = 0; j < 32; ++j) out[2 * j + 1] = out[2 * j];
}

}  // namespace layer3
