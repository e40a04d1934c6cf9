// Intensity stereo is rare in the streams a setup plays: in the setup it is built for size.
#include "layer3/intensity_stereo.h"

#include "layer3/layer3_tables.h"

namespace layer3 {

namespace {

inline void intensityBand(float* s0, float* s1, int from, int to, int step, int position, int midSide) {
    float kl = tables.intensity[midSide][0][position], kr = tables.intensity[midSide][1][position];
    for (int i = from; i < to; i += step) {
        float l = s0[i];
        s0[i] = l * kl;
        s1[i] = l * kr;
    }
}

}  // namespace

void applyIntensityStereo(float* s0, float* s1, const int* sf, const GranuleInfo& g, int midSide) {
    const int* L = tables.longBounds;
    const int* S = tables.shortBounds;
    if (g.blockType != 2) {
        for (int b = g.maxBandLong; b <= 21; ++b) {
            int position = sf[b < 21 ? b : 20];
            if (position != 7) intensityBand(s0, s1, L[b], L[b + 1], 1, position, midSide);
        }
        return;
    }
    int sfBase = g.mixedBlock ? 8 - 9 : 0;  // mixed: short band b at 8 + 3 (b - 3)
    for (int w = 0; w < 3; ++w)
        for (int b = g.maxBand[w]; b <= 12; ++b) {
            int source = b < 12 ? b : 11;
            int position = sf[sfBase + 3 * source + w];
            if (position != 7) intensityBand(s0, s1, 3 * S[b] + w, 3 * S[b + 1] + w, 3, position, midSide);
        }
    if (g.mixedBlock && g.maxBand[0] <= 3 && g.maxBand[1] <= 3 && g.maxBand[2] <= 3)
        for (int b = g.maxBandLong; b < 8; ++b) {
            int position = sf[b];
            if (position != 7) intensityBand(s0, s1, L[b], L[b + 1], 1, position, midSide);
        }
}

}  // namespace layer3
