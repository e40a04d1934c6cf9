// Frame supply: which frames get decoded for which positions, fades, gain, rounding.
#include <gtest/gtest.h>

#include "sound/album_track.h"
#include "tests/sound/album_fixture.h"
#include "tests/sound/scripted_decoder.h"

namespace {

// Opens a one-track album built in memory, asks supply for pairs at chosen positions and checks
// two things: the samples delivered, and the scripted decoder's log of which frames were decoded.
// Without a start offset, position p is pair p % 1152 of frame p / 1152 + 1, so frame 0 is decoded
// but never heard. The log is global, so the constructor empties it after opening the track; the
// counts then cover the supply calls alone, as long as no second Track is built in between.
struct Track {
    std::vector<uint8_t> bytes;
    Album* album;
    AlbumTrack* track;
    Track(std::vector<uint8_t> b, uint32_t flags) : bytes(std::move(b)) {
        album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
        track = album ? openTrack(album, 0, flags) : nullptr;
        scriptedLog.decoded.clear();
        scriptedLog.frameSizes.clear();
        scriptedLog.resets = 0;
    }
    ~Track() {
        closeTrack(track);
        closeAlbum(album);
    }
    std::vector<float> floats(uint32_t position, uint32_t count) {
        // Filled with -1 so that pairs which supply leaves unwritten cannot pass for silence.
        std::vector<float> out(2 * count, -1.0f);
        EXPECT_EQ(supply(track, out.data(), position, count), 0);
        return out;
    }
};

// Frames are 2048 apart and hold 1152 pairs, so no two pairs share a value. The numbers used here
// stay far below 2^24, where float is still exact, hence the comparisons with EXPECT_EQ.
float numbered(uint32_t frame, uint32_t pair) { return (float)(frame * 2048 + pair); }

struct Call { uint32_t position, count; };
struct DecodeCase {
    const char* what;
    std::vector<Call> calls;
    std::vector<uint32_t> decoded;
    int resets;
};

TEST(Supply, DecodesEachFrameOnceAndJumpsWithPreroll) {
    // Position 5000 is in frame 5 (4 * 1152 + 392). From frame 1 that is neither the same frame
    // nor the next, so the decoder is reset and decoding restarts three frames before the target,
    // at 2. The list 0 to 5 then looks like decoding straight on; the second reset is what shows
    // the jump. Targets below 3 start at frame 0.
    const DecodeCase cases[] = {
        {"first call is a jump from frame 0", {{0, 1}}, {0, 1}, 1},
        {"consecutive calls", {{0, 1000}, {1000, 1000}, {2000, 2000}}, {0, 1, 2, 3, 4}, 1},
        {"second call inside the frame last decoded", {{0, 1000}, {1000, 152}}, {0, 1}, 1},
        {"next frame in order", {{0, 1152}, {1152, 10}}, {0, 1, 2}, 1},
        {"jump forward in a constant track", {{0, 1000}, {5000, 10}}, {0, 1, 2, 3, 4, 5}, 2},
        {"jump back", {{6000, 10}, {0, 10}}, {3, 4, 5, 6, 0, 1}, 2},
        {"target within the pre-roll", {{3 * 1152, 1}}, {1, 2, 3, 4}, 1},
        {"target frame 3 starts at frame 0", {{2 * 1152, 1}}, {0, 1, 2, 3}, 1},
    };
    for (const DecodeCase& c : cases) {
        Track t(oneTrackAlbum(numberedStream(1, 12), plainInfo(12000)), TRACK_FLOAT_OUTPUT);
        ASSERT_NE(t.track, nullptr);
        for (const Call& call : c.calls) t.floats(call.position, call.count);
        EXPECT_EQ(scriptedLog.decoded, c.decoded) << c.what;
        EXPECT_EQ(scriptedLog.resets, c.resets) << c.what;
    }
}

TEST(Supply, DeliversFromTheTargetFramesPairs) {
    Track t(oneTrackAlbum(numberedStream(1, 12), plainInfo(12000)), TRACK_FLOAT_OUTPUT);
    ASSERT_NE(t.track, nullptr);
    std::vector<float> first = t.floats(0, 1000);
    EXPECT_EQ(first[0], numbered(1, 0));  // frame 0's own output is never delivered
    EXPECT_EQ(first[1], -numbered(1, 0));
    EXPECT_EQ(first[1998], numbered(1, 999));
    EXPECT_EQ(t.track->currentFrame, 1);
    // 5000 = 4 * 1152 + 392: frame 5, pair 392; then across into frame 6.
    std::vector<float> jumped = t.floats(5000, 800);
    EXPECT_EQ(jumped[0], numbered(5, 392));
    // 392 + 759 = 1151 is the last pair of frame 5, so frame 6 begins at output pair 760.
    EXPECT_EQ(jumped[2 * 759], numbered(5, 1151));
    EXPECT_EQ(jumped[2 * 760], numbered(6, 0));
    EXPECT_EQ(t.track->currentFrame, 6);
}

TEST(Supply, RepeatingAPositionGivesTheSameSamples) {
    Track t(oneTrackAlbum(numberedStream(1, 4), plainInfo(1152, 0, 100, 100)), TRACK_FLOAT_OUTPUT | TRACK_USE_INFO);
    ASSERT_NE(t.track, nullptr);
    std::vector<float> once = t.floats(0, 1152);
    // At pair 50 the fade-in factor is 0.5; scaling the kept samples in place would make it 0.25
    // the second time.
    std::vector<float> again = t.floats(0, 1152);  // reuses the frame: fades must not apply twice
    EXPECT_EQ(once, again);
    EXPECT_EQ(scriptedLog.decoded, (std::vector<uint32_t>{0, 1}));
}

TEST(Supply, StartOffsetShiftsTheTrack) {
    Track t(oneTrackAlbum(numberedStream(1, 12), plainInfo(5000, 2000)), TRACK_FLOAT_OUTPUT | TRACK_USE_INFO);
    ASSERT_NE(t.track, nullptr);
    std::vector<float> out = t.floats(0, 2);
    EXPECT_EQ(out[0], numbered(2, 2000 - 1152));
    EXPECT_EQ(out[2], numbered(2, 2001 - 1152));
}

// A variable stream beyond 64 frames: a jump uses the coarse offsets, frames get
// their own sizes, the pre-roll is 9 frames.
TEST(Supply, VariableStreamFindsEveryFrame) {
    const uint32_t frames = 140;
    std::vector<uint8_t> rates;
    // Steps of 5 modulo 14 visit all indices from 1 to 14 and give neighbouring frames different
    // ones, so a wrong size or offset shows.
    for (uint32_t i = 0; i < frames; ++i) rates.push_back((uint8_t)(1 + (i * 5) % 14));
    Track t(oneTrackAlbum(scriptedStream(1, rates, std::vector<float>(frames, 0.0f)), plainInfo(100)),
            TRACK_FLOAT_OUTPUT);
    ASSERT_NE(t.track, nullptr);
    EXPECT_EQ(t.track->streamInfo.prerollFrames, 9u);
    for (uint32_t target : {130u, 64u, 65u, 1u, 128u, 139u}) {
        scriptedLog.decoded.clear();
        scriptedLog.frameSizes.clear();
        // Forces a jump: without it, target 65 would follow 64 as the next frame in order and
        // decode a single frame.
        t.track->currentFrame = -1;
        std::vector<float> out = t.floats((target - 1) * 1152 + 7, 1);
        EXPECT_EQ(out[0], numbered(target, 7)) << target;
        // Target 130 starts at 121, target 1 at 0; the comparison keeps the unsigned subtraction
        // from wrapping.
        uint32_t start = target > 9 ? target - 9 : 0;
        ASSERT_EQ(scriptedLog.decoded.size(), target - start + 1) << target;
        for (uint32_t k = 0; k < scriptedLog.decoded.size(); ++k) {
            EXPECT_EQ(scriptedLog.decoded[k], start + k);
            EXPECT_EQ(scriptedLog.frameSizes[k], standardFrameLength(rates[start + k], 0) - 2);
        }
    }
}

TEST(Supply, FramesPastTheLastOneAreSilent) {
    for (bool variable : {false, true}) {
        SCOPED_TRACE(variable);
        Track t(oneTrackAlbum(scriptedStream(1, {9, 9, 9}, {0, 0, 0}, variable), plainInfo(100)), TRACK_FLOAT_OUTPUT);
        ASSERT_NE(t.track, nullptr);
        std::vector<float> out = t.floats(1000, 3 * 1152);
        EXPECT_EQ(out[0], numbered(1, 1000));
        EXPECT_EQ(out[2 * 152], numbered(2, 0));
        // 152 pairs come from frame 1 and 1152 from frame 2, so pair 1304 would be the first of
        // frame 3, which does not exist.
        EXPECT_EQ(out[2 * (152 + 1152)], 0.0f);
        EXPECT_EQ(out.back(), 0.0f);
        EXPECT_EQ(scriptedLog.decoded, (std::vector<uint32_t>{0, 1, 2}));
        std::vector<float> far = t.floats(4000000000u, 10);  // a jump far beyond the stream
        EXPECT_EQ(far[0], 0.0f);
    }
}

// A constant stream whose chunk holds fewer frames than its header claims.
TEST(Supply, MissingFrameBytesAreSilent) {
    std::vector<uint8_t> stream = numberedStream(1, 4);
    stream.resize(stream.size() - 100);  // frame 3 cut short
    Track t(oneTrackAlbum(stream, plainInfo(100)), TRACK_FLOAT_OUTPUT);
    ASSERT_NE(t.track, nullptr);
    // Frame 3 is the target. Frames 0 to 2 are its pre-roll and still decode, while the incomplete
    // frame is not handed to the decoder.
    std::vector<float> out = t.floats(2 * 1152, 2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(scriptedLog.decoded, (std::vector<uint32_t>{0, 1, 2}));
}

struct FadeCase {
    const char* what;
    uint32_t playLength, fadeIn, fadeOut;
    std::vector<std::pair<uint32_t, float>> expect;  // position, factor
};

TEST(Supply, Fades) {
    const float level = 1000.0f;
    // Fade-in scales position p by p / fadeIn, fade-out by (playLength - p) / fadeOut, and where
    // they overlap the factors multiply: at 50 both are 50 / 60. The fade-out ends on 1 / fadeOut
    // rather than 0, which is why a fade-out of 1 changes nothing.
    const FadeCase cases[] = {
        {"no fades", 2000, 0, 0, {{0, 1.0f}, {1, 1.0f}, {1999, 1.0f}}},
        {"fade-in of 1 silences the first pair only", 2000, 1, 0, {{0, 0.0f}, {1, 1.0f}}},
        {"fade-in", 2000, 400, 0, {{0, 0.0f}, {100, 0.25f}, {399, 399 / 400.0f}, {400, 1.0f}}},
        {"fade-out", 2000, 0, 500, {{1499, 1.0f}, {1500, 1.0f}, {1750, 0.5f}, {1999, 1 / 500.0f}}},
        {"fade-out of 1", 2000, 0, 1, {{1998, 1.0f}, {1999, 1.0f}}},
        {"in and out together", 100, 60, 60, {{50, (float)(50 / 60.0 * (1 - 10 / 60.0))}, {30, 0.5f}, {70, 0.5f}}},
    };
    for (const FadeCase& c : cases) {
        std::vector<float> levels(4, level);
        Track t(oneTrackAlbum(scriptedStream(1, {9}, levels), plainInfo(c.playLength, 0, c.fadeIn, c.fadeOut)),
                TRACK_FLOAT_OUTPUT | TRACK_USE_INFO);
        ASSERT_NE(t.track, nullptr);
        std::vector<float> out = t.floats(0, c.playLength);
        for (auto& e : c.expect) {
            EXPECT_NEAR(out[2 * e.first], level * e.second, 1e-3) << c.what << " at " << e.first;
            EXPECT_EQ(out[2 * e.first], out[2 * e.first + 1]) << c.what;
        }
    }
}

TEST(Supply, SixteenBitRoundingAndClamping) {
    struct Case { float value; int16_t expect; };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; values outside 16 bits
    // stick at the limit instead of wrapping.
    const Case cases[] = {
        {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {2.4f, 2}, {2.6f, 3}, {32766.5f, 32766},
        {32767.4f, 32767}, {40000.0f, 32767}, {-32768.4f, -32768}, {-40000.0f, -32768},
    };
    // Frame 0 is never delivered, so a filler level takes its place and case k sits in frame k +
    // 1.
    std::vector<float> levels = {1.0f};
    for (const Case& c : cases) levels.push_back(c.value);
    Track t(oneTrackAlbum(scriptedStream(1, {9}, levels), plainInfo(100)), 0);
    ASSERT_NE(t.track, nullptr);
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        int16_t out[4];
        supply(t.track, out, (uint32_t)(k * 1152 + 5), 2);
        EXPECT_EQ(out[0], cases[k].expect) << cases[k].value;
        EXPECT_EQ(out[3], cases[k].expect) << cases[k].value;
    }
}

TEST(Supply, GainBeforeRounding) {
    // 1.25 at gain 2 is 2.5: rounds to 2; 20000 at gain 2 clamps.
    Track t(oneTrackAlbum(scriptedStream(1, {9}, {1, 1.25f, 20000.0f}), plainInfo(100, 0, 0, 0, 8192)),
            TRACK_APPLY_GAIN);
    ASSERT_NE(t.track, nullptr);
    int16_t out[4];
    supply(t.track, out, 0, 1);
    EXPECT_EQ(out[0], 2);
    // Without TRACK_USE_INFO the play length of 100 does not stop supply, so position 1152 still
    // reaches frame 2. 20000 fits 16 bits by itself but 40000 does not, so the gain has to come
    // before the clamp.
    supply(t.track, out, 1152, 1);
    EXPECT_EQ(out[0], 32767);
}

}  // namespace
