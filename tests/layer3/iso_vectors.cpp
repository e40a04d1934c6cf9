/*
 * Lists the conformance streams that can be decoded, finds their folder and measures decoded
 * samples against the 16-bit reference. The measurement first lines up both sides by leaving out
 * whole frames at the start and end, then compares sample by sample. Callers must look at
 * `aligned` first, because the other results mean nothing without it.
 */
#include "tests/layer3/iso_vectors.h"

#include <math.h>

#include "tests/layer3/raw_files.h"

const VectorCase decodableVectors[6] = {
    {"he_44khz", 1, 0, 1}, {"hecommon", 2, 0, 1}, {"si", 1, 0, 1},
    {"si_block", 1, 0, 1}, {"si_huff", 1, 0, 1},  {"sin1k0db", 2, 2, 0},  // its last frame is cut off
};

std::string vectorFolder() { return std::string(JOV_SHARED_DIR) + "/vectors/iso-layer3/"; }

Conformance measureAgainstReference(const VectorCase& c, const std::vector<float>& pcm,
                                    OutputForm form) {
    Conformance result = {false, 0, 0};
    std::vector<int16_t> reference = readShorts(vectorFolder() + c.name + ".pcm");
    size_t perFrame = (size_t)1152 * form.valuesPerPeriod;
    size_t skip = c.leadingFrames * perFrame, tail = c.trailingFrames * perFrame;
    // Comes before the subtraction below, which would wrap around in unsigned arithmetic. It also
    // rules out a division by zero in the mean.
    if (reference.empty() || pcm.size() < skip + tail) return result;
    // The output may hold more values per period than the reference has channels, so periods are
    // compared, not raw counts. For a mono reference only the first value of each period is used.
    if ((pcm.size() - skip - tail) / form.valuesPerPeriod * c.channels != reference.size()) return result;
    result.aligned = true;
    double squares = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        size_t period = i / c.channels, channel = i % c.channels;
        double v = pcm[skip + form.valuesPerPeriod * period + channel] * form.toReference;
        // Clips before rounding, as 16-bit output would: 40000 counts as 32767.
        double rounded = nearbyint(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        double diff = fabs(rounded - reference[i]);
        result.worst = diff > result.worst ? diff : result.worst;
        squares += diff * diff;
    }
    double rms = sqrt(squares / reference.size());
    // Identical samples would give an infinite ratio, so 999 stands in for it.
    result.psnr = rms > 0 ? 20 * log10(32767.0 / rms) : 999.0;
    return result;
}
