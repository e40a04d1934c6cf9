// The ISO/IEC 11172-4 conformance streams: every 44100 Hz stream decodes within
// one 16-bit step of the reference output; the others are refused with a reason.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/layer3/iso_vectors.h"
#include "tests/layer3/stream_decode.h"

namespace {

TEST(IsoVectors, DecodeWithinOneStepOfTheReference) {
    for (const VectorCase& c : decodableVectors) {
        std::string error;
        std::vector<float> pcm = decodeFile(vectorFolder() + c.name + ".bit", &error);
        // An empty result means that decoding failed, and the error text then says why.
        ASSERT_FALSE(pcm.empty()) << c.name << ": " << error;
        Conformance result = measureAgainstReference(c, pcm);
        // Has to come before the check of the difference: a result that is not aligned keeps a
        // worst difference of 0 and would pass it.
        ASSERT_TRUE(result.aligned) << c.name;
        printf("%-9s max |diff| %.0f  PSNR %.1f dB\n", c.name, result.worst, result.psnr);
        EXPECT_LE(result.worst, 1.0) << c.name;
    }
}

// A refusal must leave no samples and must name its cause. The expected reason is searched for as
// part of the message, so the wording around it may change without breaking the test.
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
        std::vector<float> pcm = decodeFile(vectorFolder() + c.name + ".bit", &error);
        EXPECT_TRUE(pcm.empty()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
