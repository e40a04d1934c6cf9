// Which stream header words the decoder takes, and what it derives from them.
#include <gtest/gtest.h>

#include <string.h>

#include "layer3/layer3_decoder.h"

namespace {

// MPEG-1 Layer III, no CRC, 128 kbit/s, 44100 Hz, joint stereo.
const uint32_t joint128 = 0xFFFB9040u;

// `accepted` is compared directly with the return value of parseHeader, so it must be exactly 0 or
// 1.
struct HeaderCase {
    const char* what;
    uint32_t word;
    int accepted;
};

// Every refused word differs from joint128 in a single header field, so a wrong result points to
// the check of that field. The second entry shows that the sync bits are not required, and the
// third that CRC, padding and private bits do not matter.
const HeaderCase headerCases[] = {
    {"MPEG-1 Layer III 128 kbit/s joint stereo", joint128, 1},
    {"sync bits cleared", joint128 & 0x001FFFFFu, 1},
    {"CRC, padding and private bits set", (joint128 & ~0x10000u) | 0x300u, 1},
    {"MPEG-2", joint128 & ~0x80000u, 0},
    {"MPEG-2.5", joint128 & ~0x180000u, 0},
    {"Layer II", (joint128 & ~0x60000u) | 0x40000u, 0},
    {"Layer I", joint128 | 0x60000u, 0},
    {"48000 Hz", joint128 | 0x400u, 0},
    {"32000 Hz", joint128 | 0x800u, 0},
    {"sampling frequency index 3", joint128 | 0xC00u, 0},
    {"free format", joint128 & ~0xF000u, 0},
    {"bitrate index 15", joint128 | 0xF000u, 0},
};

TEST(ParseHeader, AcceptsOnlyMpeg1Layer3At44100WithABitrate) {
    for (const HeaderCase& c : headerCases) {
        StreamInfo info;
        // The fill pattern makes a stray write visible: after a refusal the struct must still
        // equal its copy byte for byte.
        memset(&info, 0xAB, sizeof info);
        StreamInfo untouched = info;
        EXPECT_EQ(layer3::parseHeader(c.word, &info, 0), c.accepted) << c.what;
        // A caller may pass null to ask only whether the word is acceptable, and must get the same
        // answer.
        EXPECT_EQ(layer3::parseHeader(c.word, nullptr, 0), c.accepted) << c.what << " (null info)";
        if (!c.accepted) {
            EXPECT_EQ(memcmp(&info, &untouched, sizeof info), 0) << c.what << " wrote into info";
        }
    }
}

TEST(ParseHeader, FillsTheStreamInfo) {
    StreamInfo info;
    ASSERT_EQ(layer3::parseHeader(joint128, &info, 0), 1);
    EXPECT_EQ(info.headerWord, joint128);
    EXPECT_EQ(info.sampleRate, 44100u);
    EXPECT_EQ(info.bitrate, 128u);
    EXPECT_EQ(info.channels, 2u);
    // Size of a compacted frame: the standard 417 bytes less 2.
    EXPECT_EQ(info.frameSize, 415u);
    EXPECT_EQ(info.samplesPerFrame, 1152u);
    EXPECT_EQ(info.prerollFrames, 3u);
    EXPECT_EQ(info.variableBitrate, 0u);
    // The second call changes two things at once: the mode bits become 3, which leaves one
    // channel, and the last argument becomes 1, which is expected back as variableBitrate.
    ASSERT_EQ(layer3::parseHeader(joint128 | 0xC0u, &info, 1), 1);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(info.prerollFrames, 9u);
    EXPECT_EQ(info.variableBitrate, 1u);
}

TEST(ParseHeader, FrameSizeOfEveryBitrate) {
    // Each entry is 144000 * bitrate / 44100 rounded down, less 2. For 32 kbit/s that is 104 - 2 =
    // 102. Entry 0 only fills the place of the free format index, which parseHeader refuses.
    const uint32_t expected[15] = {0, 102, 128, 154, 180, 206, 259, 311, 363, 415, 520, 624, 729, 833, 1042};
    for (uint32_t index = 1; index <= 14; ++index) {
        StreamInfo info;
        ASSERT_EQ(layer3::parseHeader((joint128 & ~0xF000u) | index << 12, &info, 0), 1);
        EXPECT_EQ(info.frameSize, expected[index]) << "bitrate index " << index;
    }
}

TEST(Create, TakesModeAndChannelsFromTheStream) {
    layer3::initTables();
    struct {
        uint32_t modeBits;
        int mode, channels, sideInfo;
    } cases[] = {{0x00, 0, 2, 32}, {0x40, 1, 2, 32}, {0x80, 2, 2, 32}, {0xC0, 3, 1, 17}};
    for (const auto& c : cases) {
        StreamInfo info;
        // The mode bits of joint128 are cleared first. Its joint stereo bit would otherwise stay
        // set and turn mode 0 into 1 and mode 2 into 3.
        ASSERT_EQ(layer3::parseHeader((joint128 & ~0xC0u) | c.modeBits, &info, 0), 1);
        Layer3Decoder* d = layer3::create(&info);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mode, c.mode);
        EXPECT_EQ(d->channels, c.channels);
        EXPECT_EQ(d->sideInfoSize, c.sideInfo);
        EXPECT_EQ(d->warmupFrames, 2);
        EXPECT_EQ(d->synthOffset, 1);
        EXPECT_EQ(d->frameBody, d->buffers[1] + 514);
        // The input starts one byte before the body. A compacted frame placed there has its
        // leading flag byte in front and its side information right at frameBody.
        EXPECT_EQ(d->input, d->frameBody - 1);
        layer3::destroy(d);
    }
}

}  // namespace
