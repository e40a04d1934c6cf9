// Our float output against mpg123's on streams made here: lame encodings of sox
// signals, and hand-built frames with the features no encoder at hand writes
// (intensity stereo, middle/side with intensity, mixed blocks, the count1
// tables). mpg123's float output has full scale 1.0 = 32768, ours 32767: our
// values are divided by 32767 before comparing. Alignment: sample 0 of both
// outputs is the first sample of the first audio frame (mpg123 --no-gapless).
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "layer3/layer3_decoder.h"
#include "layer3/side_info.h"
#include "tests/layer3/frame_builder.h"
#include "tests/layer3/iso_vectors.h"
#include "tests/layer3/stream_decode.h"
#include "tests/layer3/test_files.h"
#include "tools/mpeg/mpeg_reader.h"

namespace {

// A 16-bit step is about 3e-5 of full scale, so this bound lies some thirty times below it.
const double kMaxRms = 1e-6;

bool peersPresent() { return haveProgram("mpg123") && haveProgram("lame") && haveProgram("sox"); }

struct Comparison {
    size_t oursPairs = 0, peerPairs = 0;
    double rms = 0, signal = 0;
};

// Compares channel by channel from pair `firstPair` on.
Comparison compare(const std::vector<float>& ours, const std::vector<float>& peer, int channels, size_t firstPair) {
    Comparison c;
    // Ours holds pairs even for mono, while the peer has one value per channel, so the two sizes
    // divide differently.
    c.oursPairs = ours.size() / 2;
    c.peerPairs = peer.size() / channels;
    double squares = 0, power = 0;
    size_t n = 0;
    for (size_t p = firstPair; p < c.oursPairs && p < c.peerPairs; ++p)
        for (int ch = 0; ch < channels; ++ch) {
            // For mono only the first value of our pair is compared with the peer's single one.
            double a = ours[2 * p + ch] / 32767.0, b = peer[p * channels + ch];
            squares += (a - b) * (a - b);
            power += b * b;
            ++n;
        }
    // Nothing to compare must not pass as a match: 1.0 and 0.0 miss both bounds of the tests.
    c.rms = n ? sqrt(squares / n) : 1.0;
    c.signal = n ? sqrt(power / n) : 0.0;
    return c;
}

// Counts blocks of type 2 over granules and channels from the side info alone, without decoding. A
// file that cannot be loaded gives -1 and a refused stream 0, so both fail a check for more than
// 0.
int shortGranules(const std::string& path) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    char error[256];
    if (loadMpegFile(path.c_str(), &data, &size, error, sizeof error)) return -1;
    MpegStream s;
    int count = 0;
    if (!readMpegStream(data, size, &s)) {
        for (uint32_t i = 0; i < s.frameCount; ++i) {
            // The side info follows the 4 header bytes and, if present, the 2 CRC bytes, at the
            // frame's place in the file's own bytes.
            layer3::BitReader r = {data + s.frames[i].offset + 4 + (s.frames[i].crc ? 2 : 0), 0};
            layer3::SideInfo si;
            if (!layer3::readSideInfo(r, (int)s.channels, 0, &si)) continue;
            for (int gr = 0; gr < 2; ++gr)
                for (uint32_t ch = 0; ch < s.channels; ++ch) count += si.granules[gr][ch].blockType == 2;
        }
        freeMpegStream(&s);
    }
    free(data);
    return count;
}

struct EncodedCase {
    const char* name;
    const char* signal;  // sox synth effects
    const char* lame;
    int channels;
    // Set where the case proves nothing unless lame really chose short blocks; the test checks
    // that before comparing.
    bool needsShortBlocks;
};

// sox writes two channels for each case, so mono is lame's doing (-m m), and channels tells how
// many values the peer writes per sample period. The transients are 4 ms noise bursts followed by
// 0.2 s of silence, sudden attacks of the kind for which encoders switch to short blocks.
const EncodedCase encodedCases[] = {
    {"cbr96_joint", "synth 4 pinknoise vol 0.4", "-b 96 -m j", 2, false},
    {"cbr128_stereo", "synth 4 sine 440 sine 1250 vol 0.7", "-b 128 -m s", 2, false},
    {"cbr320", "synth 4 pinknoise vol 0.5", "-b 320", 2, false},
    {"vbr", "synth 4 pinknoise vol 0.4", "-V 2", 2, false},
    {"mono", "synth 4 pinknoise vol 0.4", "-b 64 -m m", 1, false},
    {"dual_channel", "synth 4 pinknoise sine 700 vol 0.4", "-b 160 -m d", 2, false},
    {"crc", "synth 4 pinknoise vol 0.4", "-p -b 128", 2, false},
    {"transients", "synth 0.004 whitenoise vol 0.9 pad 0 0.2 repeat 15", "-b 128", 2, true},
};

TEST(PeerCompare, LameStreamsMatchMpg123) {
    if (!peersPresent()) GTEST_SKIP() << "mpg123, lame or sox missing";
    std::string dir = makeTempDir();
    for (const EncodedCase& c : encodedCases) {
        std::string wav = dir + "/" + c.name + ".wav", mp3 = dir + "/" + c.name + ".mp3";
        ASSERT_EQ(runCommand("sox -n -r 44100 -c 2 -b 16 '" + wav + "' " + c.signal + " 2>/dev/null"), 0) << c.name;
        // Left to itself lame may lower the sample rate at low bitrates, so the rate is held at
        // 44100 Hz.
        ASSERT_EQ(runCommand(std::string("lame --quiet --resample 44.1 ") + c.lame + " '" + wav + "' '" + mp3 + "'"), 0) << c.name;
        if (c.needsShortBlocks) {
            ASSERT_GT(shortGranules(mp3), 0) << c.name << " has no short blocks";
        }
        std::string error;
        std::vector<float> ours = decodeFile(mp3, &error);
        ASSERT_FALSE(ours.empty()) << c.name << ": " << error;
        std::vector<float> peer = peerFloats(mp3, dir);
        ASSERT_FALSE(peer.empty()) << c.name;
        Comparison r = compare(ours, peer, c.channels, 0);
        printf("%-14s RMS difference %.2e of full scale (signal %.3f)\n", c.name, r.rms, r.signal);
        // compare stops at the shorter output, so a missing or extra frame at the end shows only
        // here.
        EXPECT_EQ(r.oursPairs, r.peerPairs) << c.name;
        // Two silent outputs would agree perfectly, so the RMS difference means something only
        // with a signal present.
        EXPECT_GT(r.signal, 0.01) << c.name;
        EXPECT_LE(r.rms, kMaxRms) << c.name;
    }
    runCommand("rm -rf '" + dir + "'");
}

// Advances the caller's state modulo 2^32 and returns its upper 16 bits, since the low bits of
// such a generator repeat after short periods. The same seed gives the same sequence in every run.
uint32_t lcg(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

void randomValues(GranuleSpec& g, uint32_t& seed, int pairs, int largest) {
    g.bigValues.clear();
    for (int i = 0; i < 2 * pairs; ++i) {
        int v = (int)(lcg(seed) % (2 * largest + 1)) - largest;
        // Two numbers are drawn per value, also when it becomes zero. About a third keep v, which
        // for a largest of 6 lies between -6 and 6.
        g.bigValues.push_back(lcg(seed) % 3 ? 0 : v);
    }
}

void randomScalefactors(GranuleSpec& g, uint32_t& seed, int count, int largest) {
    g.scalefactors.clear();
    for (int i = 0; i < count; ++i) g.scalefactors.push_back((int)(lcg(seed) % (largest + 1)));
}

// A granule of long blocks with scale factors of 3 bits (scalefac_compress 11).
GranuleSpec longGranule(uint32_t& seed, int pairs) {
    GranuleSpec g;
    g.globalGain = 165;
    g.scalefacCompress = 11;
    g.tableSelect[0] = 15, g.tableSelect[1] = 24, g.tableSelect[2] = 13;
    g.region0Count = 5, g.region1Count = 4;
    randomValues(g, seed, pairs, 6);
    randomScalefactors(g, seed, 21, 7);
    return g;
}

GranuleSpec shortGranule(uint32_t& seed, int pairs, int mixed) {
    GranuleSpec g;
    g.windowSwitching = 1;
    g.blockType = 2;
    g.mixedBlock = mixed;
    g.globalGain = 170;
    g.scalefacCompress = 11;
    // A granule with window switching has two regions of big values, so no third table is set.
    g.tableSelect[0] = 15, g.tableSelect[1] = 24;
    for (int w = 0; w < 3; ++w) g.subblockGain[w] = (int)(lcg(seed) % 3);
    randomValues(g, seed, pairs, 6);
    // Short blocks have 12 bands of 3 windows, 36 factors; a mixed block has 8 long bands and 9
    // short ones, 8 + 27 = 35.
    randomScalefactors(g, seed, mixed ? 35 : 36, 7);
    return g;
}

// The seed comes by value: a maker advances its own copy through its granules, so a frame depends
// on nothing but the seed given.
typedef FrameSpec (*FrameMaker)(uint32_t seed);

FrameSpec intensityLong(uint32_t seed) {
    FrameSpec f;
    f.mode = 1, f.modeExtension = 1;
    for (int gr = 0; gr < 2; ++gr) {
        f.granules[gr][0] = longGranule(seed, 160);
        // Intensity stereo works above the end of the right channel's values: 24 of them in
        // granule 0 and 44 in granule 1, against 320 on the left.
        f.granules[gr][1] = longGranule(seed, 12 + 10 * gr);  // right channel ends early
    }
    return f;
}

FrameSpec midSideIntensityLong(uint32_t seed) {
    // The same seed gives the same spectra as without middle/side, so the two cases differ only in
    // the mode extension.
    FrameSpec f = intensityLong(seed);
    f.modeExtension = 3;
    return f;
}

// Short or mixed blocks in both channels; the right one has `rightPairs` pairs.
FrameSpec shortStereo(uint32_t seed, int mode, int modeExtension, int mixed, int rightPairs) {
    FrameSpec f;
    f.mode = mode, f.modeExtension = modeExtension;
    for (int gr = 0; gr < 2; ++gr) {
        f.granules[gr][0] = shortGranule(seed, 220, mixed);
        f.granules[gr][1] = shortGranule(seed, rightPairs, mixed);
    }
    return f;
}

FrameSpec intensityShort(uint32_t seed) { return shortStereo(seed, 1, 1, 0, 30); }
FrameSpec mixedBlocks(uint32_t seed) { return shortStereo(seed, 0, 0, 1, 220); }
FrameSpec midSideIntensityMixed(uint32_t seed) { return shortStereo(seed, 1, 3, 1, 40); }

FrameSpec count1Tables(uint32_t seed) {
    FrameSpec f;
    f.mode = 0;
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < 2; ++ch) {
            GranuleSpec g = longGranule(seed, 40);
            // Each channel meets both tables, one per granule: channel 0 has 0 then 1, channel 1
            // has 1 then 0.
            g.count1Table = (gr + ch) & 1;
            // 60 groups of four follow the 80 big values. A draw of 0 gives -1, 1 gives 1 and the
            // others 0, as this part of the spectrum holds no magnitude above 1.
            for (int i = 0; i < 4 * 60; ++i) {
                int r = (int)(lcg(seed) % 4);
                g.count1.push_back(r == 0 ? -1 : r == 1 ? 1 : 0);
            }
            f.granules[gr][ch] = g;
        }
    return f;
}

FrameSpec startStopScfsiPreflag(uint32_t seed) {
    FrameSpec f;
    f.mode = 0;
    // One bit per group of bands, highest bit first, set where granule 1 reuses the factors of
    // granule 0. 0xA is 1010: groups 0 and 2, 6 + 5 = 11 kept and 10 sent. 0x5 is 0101: groups 1
    // and 3, 10 kept and 11 sent.
    f.scfsi[0] = 0xA, f.scfsi[1] = 0x5;
    for (int ch = 0; ch < 2; ++ch) {
        GranuleSpec g0 = longGranule(seed, 150);
        g0.windowSwitching = 1, g0.blockType = 1 + 2 * ch;  // start and stop windows
        g0.preflag = 1, g0.scalefacScale = 1;
        f.granules[0][ch] = g0;
        GranuleSpec g1 = longGranule(seed, 150);
        int kept = 0;
        const int groupSize[4] = {6, 5, 5, 5};
        for (int group = 0; group < 4; ++group)
            if ((f.scfsi[ch] >> (3 - group)) & 1) kept += groupSize[group];
        // Replaces the 21 factors from longGranule with just as many as are sent.
        randomScalefactors(g1, seed, 21 - kept, 7);
        f.granules[1][ch] = g1;
    }
    return f;
}

struct BuiltCase {
    const char* name;
    FrameMaker make;
    // Nonzero makes the comparison start at the fourth frame.
    int intensity;
};

const BuiltCase builtCases[] = {
    {"intensity_long", intensityLong, 1},
    {"ms_intensity_long", midSideIntensityLong, 1},
    {"intensity_short", intensityShort, 1},
    {"mixed_blocks", mixedBlocks, 0},
    {"ms_intensity_mixed", midSideIntensityMixed, 1},
    {"count1_tables", count1Tables, 0},
    {"start_stop_scfsi_preflag", startStopScfsiPreflag, 0},
};

TEST(PeerCompare, HandBuiltFramesMatchMpg123) {
    if (!haveProgram("mpg123")) GTEST_SKIP() << "mpg123 missing";
    std::string dir = makeTempDir();
    for (const BuiltCase& c : builtCases) {
        std::vector<uint8_t> stream;
        for (uint32_t i = 0; i < 12; ++i) {
            std::vector<uint8_t> frame = buildFrame(c.make(1000 + 77 * i));
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        std::string mp3 = dir + "/" + c.name + ".mp3";
        writeBytes(mp3, stream);
        std::string error;
        std::vector<float> ours = decodeStream(stream.data(), (uint32_t)stream.size(), &error);
        ASSERT_FALSE(ours.empty()) << c.name << ": " << error;
        std::vector<float> peer = peerFloats(mp3, dir);
        ASSERT_FALSE(peer.empty()) << c.name;
        // Intensity stereo starts with our third frame (warm-up); its effect on the
        // overlap and synthesis history has gone by the fourth.
        Comparison r = compare(ours, peer, 2, c.intensity ? 3 * 1152 : 0);
        printf("%-24s RMS difference %.2e of full scale (signal %.3f)\n", c.name, r.rms, r.signal);
        EXPECT_EQ(r.oursPairs, r.peerPairs) << c.name;
        EXPECT_GT(r.signal, 0.001) << c.name;
        EXPECT_LE(r.rms, kMaxRms) << c.name;
    }
    runCommand("rm -rf '" + dir + "'");
}

// The conformance streams: our 16-bit output is as close to the reference as
// mpg123's, measured the same way in the same run. Which of two good float decoders
// lands nearer on the many samples whose exact value is a half step is chance, so
// the bound is one bit (6 dB): a real loss of precision costs more.
TEST(PeerCompare, IsoVectorsAtLeastAsCloseAsMpg123) {
    if (!haveProgram("mpg123")) GTEST_SKIP() << "mpg123 is not installed";
    std::string dir = makeTempDir();
    for (const VectorCase& c : decodableVectors) {
        std::string stream = vectorFolder() + c.name + ".bit", error;
        Conformance ours = measureAgainstReference(c, decodeFile(stream, &error));
        // mpg123 writes one value per channel, at full scale 1.0 = 32768.
        OutputForm peerOutput = {c.channels, 32768.0};
        Conformance peer = measureAgainstReference(c, peerFloats(stream, dir), peerOutput);
        // PSNR says nothing about shifted or missing samples, so both outputs must first cover the
        // reference exactly.
        ASSERT_TRUE(ours.aligned && peer.aligned) << c.name;
        printf("%-9s PSNR ours %.1f dB, mpg123 %.1f dB\n", c.name, ours.psnr, peer.psnr);
        // With mpg123 at 100 dB, ours may be as low as 94 dB.
        EXPECT_GE(ours.psnr, peer.psnr - 6.0) << c.name;
    }
}

}  // namespace
