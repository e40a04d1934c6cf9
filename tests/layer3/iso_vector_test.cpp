// The ISO/IEC 11172-4 conformance streams: every 44100 Hz stream decodes within
// one 16-bit step of the reference output; the others are refused with a reason.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/layer3/raw_files.h"
#include "tests/layer3/stream_decode.h"

namespace {

const std::string vectors = std::string(JOV_SHARED_DIR) + "/vectors/iso-layer3/";

struct VectorCase {
    const char* name;
    int channels;
    // The reference decoder gives no output for leading frames whose main data
    // lies before the start of the stream, nor for the last complete frame: our
    // output of those frames is left out.
    int leadingFrames;
    int trailingFrames;
};

const VectorCase decodable[] = {
    {"he_44khz", 1, 0, 1}, {"hecommon", 2, 0, 1}, {"si", 1, 0, 1},
    {"si_block", 1, 0, 1}, {"si_huff", 1, 0, 1},  {"sin1k0db", 2, 2, 0},  // its last frame is cut off
};

TEST(IsoVectors, DecodeWithinOneStepOfTheReference) {
    for (const VectorCase& c : decodable) {
        std::string error;
        std::vector<float> pcm = decodeFile(vectors + c.name + ".bit", &error);
        ASSERT_FALSE(pcm.empty()) << c.name << ": " << error;
        std::vector<int16_t> reference = readShorts(vectors + c.name + ".pcm");
        ASSERT_FALSE(reference.empty()) << c.name;
        size_t skip = (size_t)c.leadingFrames * 1152 * 2;
        size_t compared = pcm.size() - skip - (size_t)c.trailingFrames * 1152 * 2;
        ASSERT_EQ(compared / 2 * c.channels, reference.size()) << c.name;
        double worst = 0, squares = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            size_t pair = i / c.channels, channel = i % c.channels;
            // Our full scale is 32767; the reference's is 32768.
            double v = pcm[skip + 2 * pair + channel] * (32768.0 / 32767.0);
            double rounded = nearbyint(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
            double diff = fabs(rounded - reference[i]);
            worst = diff > worst ? diff : worst;
            squares += diff * diff;
        }
        double rms = sqrt(squares / reference.size());
        printf("%-9s max |diff| %.0f  PSNR %.1f dB\n", c.name, worst,
               rms > 0 ? 20 * log10(32767.0 / rms) : 999.0);
        EXPECT_LE(worst, 1.0) << c.name;
    }
}

TEST(IsoVectors, StreamsOneAlbumCannotHoldAreRefused) {
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"he_free", "free-format"},
        {"compl", "48000 Hz"},
        {"he_48khz", "48000 Hz"},
        {"he_32khz", "32000 Hz"},
        {"he_mode", "channel mode changes"},
    };
    for (const auto& c : cases) {
        std::string error;
        std::vector<float> pcm = decodeFile(vectors + c.name + ".bit", &error);
        EXPECT_TRUE(pcm.empty()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
