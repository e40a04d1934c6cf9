// Frame-level behaviour of the decoder on small hand-built frames: body sizes,
// silence, the bit reservoir around failed frames, create and reset, budgets.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "layer3/intensity_stereo.h"
#include "layer3/layer3_decoder.h"
#include "layer3/layer3_tables.h"
#include "layer3/spectrum.h"
#include "tests/layer3/frame_builder.h"

namespace {

// Joins the first four bytes most significant first, whatever the host's byte order. The frame
// must hold at least four bytes, as no length is checked.
uint32_t headerOf(const std::vector<uint8_t>& frame) {
    return (uint32_t)frame[0] << 24 | (uint32_t)frame[1] << 16 | (uint32_t)frame[2] << 8 | frame[3];
}

// One decoder fed with standard frames, each compacted first.
struct Session {
    // create is given the address of info and the destructor frees decoder, so a Session must stay
    // where it was built: a copy would destroy the same decoder twice.
    StreamInfo info;
    Layer3Decoder* decoder = nullptr;
    explicit Session(uint32_t headerWord) {
        layer3::initTables();
        layer3::parseHeader(headerWord, &info, 0);
        decoder = layer3::create(&info);
    }
    ~Session() { layer3::destroy(decoder); }
    std::vector<float> decode(const std::vector<uint8_t>& frame) {
        std::vector<uint8_t> compact = compactStandardFrame(frame.data(), (int)frame.size());
        // decodeFrame takes no length, so the size goes into the shared info before each call. The
        // input pointer has to be read afresh too, because it moves to the other buffer after
        // every frame.
        info.frameSize = (uint32_t)compact.size();
        memcpy(decoder->input, compact.data(), compact.size());
        layer3::decodeFrame(decoder);
        // 2304 values are 1152 sample periods of two channels. They are copied out so that a
        // result outlives the next decode.
        return std::vector<float>(decoder->pcm, decoder->pcm + 2304);
    }
};

// Advances the caller's state modulo 2^32 and returns its upper 16 bits, since the low bits of
// such a generator repeat after short periods.
uint32_t lcg(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

// A long-block granule with `pairs` small random values in table 15.
GranuleSpec randomGranule(uint32_t seed, int pairs) {
    GranuleSpec g;
    g.globalGain = 170;
    g.tableSelect[0] = g.tableSelect[1] = g.tableSelect[2] = 15;
    for (int i = 0; i < 2 * pairs; ++i) {
        // The remainder 0 to 8 becomes a value from -4 to 4. The next draw keeps about one in
        // three, so every value uses two draws whether kept or not.
        int v = (int)(lcg(seed) % 9) - 4;
        g.bigValues.push_back(lcg(seed) % 3 ? 0 : v);
    }
    return g;
}

FrameSpec randomFrame(int mode, uint32_t seed) {
    FrameSpec f;
    f.mode = mode;
    // The seed offsets are 0, 5, 17 and 22, so no two granules of a frame start from the same
    // seed.
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < 2; ++ch) f.granules[gr][ch] = randomGranule(seed + 17 * gr + 5 * ch, 100);
    return f;
}

// The silence comes from the empty value lists; the gain of 200 is there to show that a high gain
// alone makes no sound.
FrameSpec silentFrame(int mode) {
    FrameSpec f;
    f.mode = mode;
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < 2; ++ch) f.granules[gr][ch].globalGain = 200;
    return f;
}

// Negative zero passes as zero, NaN counts as sound, and an empty vector is all zero.
bool allZero(const std::vector<float>& pcm) {
    for (float v : pcm)
        if (v != 0.0f) return false;
    return true;
}

TEST(DecodeFrame, BodySizeComesFromFrameSizeAndFlags) {
    // Of the 311 bytes one holds the flags. Bit 0x04 gives the full 310 byte body, without it the
    // body is 309, and bit 0x08 takes off two more: 311 - 1 - 1 - 2 = 307. The case 0x73 shows
    // that bits 4 to 6 change nothing.
    const struct {
        uint8_t flags;
        int body;
    } cases[] = {{0x00, 309}, {0x04, 310}, {0x08, 307}, {0x0C, 308}, {0x73, 309}};
    Session s(0xFFFB7000u);  // 96 kbit/s stereo: frameSize 311
    ASSERT_EQ(s.info.frameSize, 311u);
    for (const auto& c : cases) {
        memset(s.decoder->input, 0, 311);
        s.decoder->input[0] = c.flags;
        layer3::decodeFrame(s.decoder);
        EXPECT_EQ(s.decoder->frameBodySize, c.body) << "flags " << (int)c.flags;
        EXPECT_EQ(s.decoder->modeExtension, c.flags & 3);
    }
}

TEST(DecodeFrame, BuffersAlternateFromBufferOne) {
    Session s(0xFFFB7000u);
    // Taken before any decoding: frameBody is where the next frame is to be put, and decodeFrame
    // then moves it on and leaves the decoded one in prevFrameBody.
    uint8_t* first = s.decoder->frameBody;
    EXPECT_EQ(first, s.decoder->buffers[1] + 514);
    memset(s.decoder->input, 0, 311);
    layer3::decodeFrame(s.decoder);
    EXPECT_EQ(s.decoder->frameBody, s.decoder->buffers[0] + 514);
    EXPECT_EQ(s.decoder->prevFrameBody, first);
    EXPECT_EQ(s.decoder->input, s.decoder->frameBody - 1);
    memset(s.decoder->input, 0, 311);
    layer3::decodeFrame(s.decoder);
    EXPECT_EQ(s.decoder->frameBody, first);
}

TEST(DecodeFrame, AllZeroGranulesGiveExactZeros) {
    for (int mode : {0, 1, 3}) {
        FrameSpec spec = silentFrame(mode);
        spec.modeExtension = mode == 1 ? 3 : 0;
        std::vector<uint8_t> frame = buildFrame(spec);
        Session s(headerOf(frame));
        // One session decodes all five frames, so state carried from frame to frame has to stay
        // exactly zero as well.
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(allZero(s.decode(frame))) << "mode " << mode << " frame " << i;
    }
}

TEST(DecodeFrame, SingleChannelGivesIdenticalPairs) {
    std::vector<uint8_t> frame = buildFrame(randomFrame(3, 7));
    Session s(headerOf(frame));
    bool sound = false;
    for (int i = 0; i < 3; ++i) {
        std::vector<float> pcm = s.decode(frame);
        for (int k = 0; k < 1152; ++k) {
            // Comparing bytes is stricter than comparing floats, which would let 0.0 pass for
            // -0.0. The sound flag keeps the test from passing on silence.
            ASSERT_EQ(memcmp(&pcm[2 * k], &pcm[2 * k + 1], sizeof(float)), 0) << "pair " << k;
            sound = sound || pcm[2 * k] != 0.0f;
        }
    }
    EXPECT_TRUE(sound);
}

TEST(DecodeFrame, BigValuesAbove288ActAs288) {
    FrameSpec full = silentFrame(3);
    for (int gr = 0; gr < 2; ++gr) {
        full.granules[gr][0] = randomGranule(3 + gr, 288);
        full.granules[gr][0].tableSelect[0] = full.granules[gr][0].tableSelect[1] =
            full.granules[gr][0].tableSelect[2] = 15;
    }
    FrameSpec over = full;
    // 288 pairs already fill the 576 lines. Only the written count changes, to 300 and to 511, the
    // largest a 9-bit field holds; the coded values stay the same.
    over.granules[0][0].bigValuesOverride = 300;
    over.granules[1][0].bigValuesOverride = 511;
    std::vector<uint8_t> a = buildFrame(full), b = buildFrame(over);
    Session sa(headerOf(a)), sb(headerOf(b));
    std::vector<float> pa = sa.decode(a), pb = sb.decode(b);
    EXPECT_FALSE(allZero(pa));
    EXPECT_EQ(pa, pb);
}

TEST(DecodeFrame, RefusedSideInfoGivesSilenceAndStillFeedsTheReservoir) {
    FrameSpec first = randomFrame(0, 11), next = randomFrame(0, 23);
    FrameSpec refused = silentFrame(0);
    refused.granules[1][1].windowSwitching = 1;  // with block type 0
    std::vector<uint8_t> nextMain = encodeMainData(next);
    const int borrowed = 40;
    // The refused frame carries the first 40 bytes of the next frame's main data at its end, and
    // the next frame reaches back for them. nextMain must therefore be at least 40 bytes long.
    std::vector<uint8_t> tail(nextMain.begin(), nextMain.begin() + borrowed);
    FrameSpec nextBorrowing = next;
    nextBorrowing.mainDataBegin = borrowed;

    std::vector<uint8_t> a = buildFrame(first);
    std::vector<uint8_t> bad = assembleFrame(refused, {}, tail);
    std::vector<uint8_t> c = assembleFrame(nextBorrowing, std::vector<uint8_t>(nextMain.begin() + borrowed, nextMain.end()), {});
    Session withFailure(headerOf(a)), plain(headerOf(a));
    withFailure.decode(a);
    // Frame a was loud, so a silent frame decoded normally would still let its overlap sound.
    // Exact zeros show that nothing was synthesised.
    EXPECT_TRUE(allZero(withFailure.decode(bad)));
    EXPECT_EQ(withFailure.decoder->warmupFrames, 1);
    // The comma runs decode(a) first and drops its result. Equality with this run, which never saw
    // the refused frame, shows that the failure left the overlap and history of frame a untouched.
    std::vector<float> expected = (plain.decode(a), plain.decode(buildFrame(next)));
    std::vector<float> got = withFailure.decode(c);
    EXPECT_FALSE(allZero(got));
    EXPECT_EQ(got, expected);
}

TEST(DecodeFrame, FirstFrameAfterCreateOrResetReadsMainDataAfterSideInfo) {
    FrameSpec spec = randomFrame(0, 31);
    FrameSpec claiming = spec;
    claiming.mainDataBegin = 300;  // there is no earlier frame to borrow from
    std::vector<uint8_t> plainFrame = buildFrame(spec);
    // The main data lies right after the side information despite the claim of 300 earlier bytes,
    // so the output matches only if the decoder ignores that claim.
    std::vector<uint8_t> claimingFrame = assembleFrame(claiming, encodeMainData(spec), {});
    std::vector<uint8_t> before = buildFrame(randomFrame(0, 5));
    {
        Session a(headerOf(plainFrame)), b(headerOf(plainFrame));
        EXPECT_EQ(a.decode(claimingFrame), b.decode(plainFrame)) << "after create";
    }
    {
        Session a(headerOf(plainFrame)), b(headerOf(plainFrame));
        a.decode(before);
        // b gets the same earlier frame but no reset: reset keeps the overlap, so both must enter
        // the last frame with the same one.
        b.decode(before);
        layer3::reset(a.decoder);
        EXPECT_EQ(a.decoder->warmupFrames, 2);
        EXPECT_EQ(a.decoder->prevFrameBodySize, 0);
        EXPECT_EQ(a.decode(claimingFrame), b.decode(plainFrame)) << "after reset";
    }
}

TEST(DecodeFrame, ResetKeepsTheOverlapAndHistory) {
    std::vector<uint8_t> loud = buildFrame(randomFrame(0, 3)), silent = buildFrame(silentFrame(0));
    Session fresh(headerOf(loud)), jumped(headerOf(loud));
    jumped.decode(loud);
    layer3::reset(jumped.decoder);
    EXPECT_FALSE(allZero(jumped.decode(silent)));
    // The control: the silent frame alone gives zeros, so the sound in the jumped session can only
    // come from the loud frame before the reset.
    EXPECT_TRUE(allZero(fresh.decode(silent)));
}

TEST(DecodeFrame, Part23LengthIsTheBudget) {
    FrameSpec spec = silentFrame(3);
    // 288 pairs leave no count1 region, which would take up bits left over.
    spec.granules[0][0] = randomGranule(9, 288);
    spec.granules[1][0] = randomGranule(10, 60);
    FrameSpec overrun = spec, padded = spec;
    overrun.granules[0][0].part23Adjust = -5;  // the data needs 5 bits more than it says
    padded.granules[0][0].extraBits = 20;      // 20 bits left unused
    std::vector<uint8_t> plain = buildFrame(spec);
    Session a(headerOf(plain)), b(headerOf(plain)), c(headerOf(plain));
    std::vector<float> expected = a.decode(plain);
    EXPECT_FALSE(allZero(expected));
    // The second granule is intact and has values of its own, yet an overrun in the first silences
    // the whole frame.
    EXPECT_TRUE(allZero(b.decode(buildFrame(overrun))));
    // The second granule has to be found by the declared length: started where the Huffman data
    // ended, it would be read 20 bits too early.
    EXPECT_EQ(c.decode(buildFrame(padded)), expected);
}

// The highest-band bookkeeping of an empty granule, per kind of block.
TEST(DecodeSpectrum, EmptyGranuleBands) {
    layer3::initTables();
    // In a mixed block the short bands begin at 3, above two subbands of long lines, hence 3 and 2
    // where the other kinds give 0 and 1.
    const struct {
        int blockType, mixed;
        int maxBand, maxBandLong, maxSubband;
    } cases[] = {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 1}, {2, 0, 0, 0, 1}, {2, 1, 3, 0, 2}};
    for (const auto& c : cases) {
        layer3::GranuleInfo g = {};
        g.blockType = c.blockType;
        g.mixedBlock = c.mixed;
        g.gain = 50;
        g.windowGain[0] = g.windowGain[1] = g.windowGain[2] = 50;
        g.region1Start = 18;
        g.region2Start = 288;
        uint8_t zeros[64] = {0};
        layer3::BitReader r = {zeros, 0};
        int sf[39] = {0};
        float spectrum[576];
        for (float& v : spectrum) v = 1.0f;  // anything of an earlier granule
        ASSERT_EQ(layer3::decodeSpectrum(r, spectrum, sf, g, 0), 1);
        for (float v : spectrum) ASSERT_EQ(v, 0.0f);
        for (int w = 0; w < 3; ++w) EXPECT_EQ(g.maxBand[w], c.maxBand) << "block type " << c.blockType;
        EXPECT_EQ(g.maxBandLong, c.maxBandLong);
        EXPECT_EQ(g.maxSubband, c.maxSubband) << "block type " << c.blockType << " mixed " << c.mixed;
    }
}

TEST(DecodeSpectrum, LargestLinbitsValueReachesTheLastPowerEntry) {
    layer3::initTables();
    // Table 23: the code words of table 16 with 13 linbits; pair (15, 15) with all
    // linbits set, x positive and y negative.
    BitWriter w;
    w.put(0x3, 8);  // table 16, value (15, 15): code 00000011
    w.put(0x1FFF, 13);
    w.put(0, 1);
    w.put(0x1FFF, 13);
    w.put(1, 1);
    // Counted before the padding: 8 + 13 + 1 + 13 + 1 = 36 bits are the granule's whole budget.
    // The 64 zero bits after them only give the reader bytes to look ahead into.
    uint32_t bits = w.bits;
    w.put(0, 32);
    w.put(0, 32);
    layer3::GranuleInfo g = {};
    g.part23Length = (int)bits;
    g.bigValues = 1;
    g.tableSelect[0] = 23;
    g.gain = 100;
    g.region1Start = 18;
    g.region2Start = 288;
    layer3::BitReader r = {w.bytes.data(), 0};
    int sf[39] = {0};
    float spectrum[576];
    ASSERT_EQ(layer3::decodeSpectrum(r, spectrum, sf, g, 0), 1);
    // The magnitude is 15 from the code word plus 8191 from the linbits, 8206 in all.
    float expected = layer3::tables.power[8206] * layer3::tables.gain[100];
    EXPECT_EQ(spectrum[0], expected);
    EXPECT_EQ(spectrum[1], -expected);
    // The bound is one past the highest band with a value: the pair lies in band 0, so it is 1.
    EXPECT_EQ(g.maxBandLong, 1);
    EXPECT_EQ(r.pos, bits);
}

TEST(IntensityStereo, LongBlockBandsSplitByTheirPositions) {
    layer3::initTables();
    const int* L = layer3::tables.longBounds;
    int sf[39] = {0};
    for (int b = 0; b < 21; ++b) sf[b] = b % 8;  // positions 0-7, 7 meaning "leave alone"
    // The three starts cover every band, a part of them and none. With 9, band 8 stays as it was,
    // band 9 is processed with position 1, and band 15 is skipped because its position is 7.
    for (int firstBand : {0, 9, 22}) {
        layer3::GranuleInfo g = {};
        g.maxBandLong = firstBand;
        float left[576], right[576];
        // With 1.0 on the left, each output equals its table factor. The 0.5 on the right must be
        // overwritten, not scaled, and shows that maxBandLong decides where processing starts, not
        // the right channel's content.
        for (int i = 0; i < 576; ++i) left[i] = 1.0f, right[i] = 0.5f;
        layer3::applyIntensityStereo(left, right, sf, g, 0);
        for (int b = 0; b < 22; ++b) {
            // The last band, 21, has no scale factor of its own and uses that of band 20, here 20
            // % 8 = 4.
            int position = sf[b < 21 ? b : 20];
            bool processed = b >= firstBand && position != 7;
            for (int i = L[b]; i < L[b + 1]; ++i) {
                ASSERT_EQ(left[i], processed ? layer3::tables.intensity[0][0][position] : 1.0f) << "band " << b;
                ASSERT_EQ(right[i], processed ? layer3::tables.intensity[0][1][position] : 0.5f) << "band " << b;
            }
        }
    }
}

}  // namespace
