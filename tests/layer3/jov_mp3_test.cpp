// jov mp3 decode: float and 16-bit output, and its answers to bad input.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/layer3/frame_builder.h"
#include "tests/layer3/stream_decode.h"
#include "tests/layer3/test_files.h"

namespace {

const std::string tool = JOV_TOOL;

// A file that cannot be opened reads as empty text, so a later search for a message in it fails
// instead of crashing.
std::string readText(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

// Exit status of jov with these arguments; its error output goes to *errors.
int runJov(const std::string& arguments, const std::string& dir, std::string* errors) {
    // The shell sends the tool's error output to errors.txt in dir, which the next run with the
    // same dir overwrites, so the text is read right away.
    int status = system((tool + " " + arguments + " 2>'" + dir + "/errors.txt'").c_str());
    if (errors) *errors = readText(dir + "/errors.txt");
    // system gives a wait status, not an exit code: WEXITSTATUS holds only after a normal exit,
    // and the -1 for other endings matches no status these tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loud single-channel stream: some samples lie beyond full scale.
std::vector<uint8_t> loudStream(int frames) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < frames; ++i) {
        FrameSpec f;
        f.mode = 3;
        // Mode 3 has one channel, so only channel 0 of both granules is filled.
        for (int gr = 0; gr < 2; ++gr) {
            GranuleSpec& g = f.granules[gr][0];
            g.globalGain = 215;
            g.tableSelect[0] = g.tableSelect[1] = g.tableSelect[2] = 15;
            // The values lie between -5 and 5 and shift with the frame number: frame 0 starts with
            // -5, 2, -2 and frame 1 with -4, 3, -1.
            for (int k = 0; k < 40; ++k) g.bigValues.push_back((k * 7 + i) % 11 - 5);
        }
        std::vector<uint8_t> frame = buildFrame(f);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

TEST(JovMp3, WritesFloatsAndRounded16BitSamples) {
    std::string dir = makeTempDir();
    std::vector<uint8_t> stream = loudStream(6);
    writeBytes(dir + "/in.mp3", stream);
    ASSERT_EQ(runJov("mp3 decode '" + dir + "/in.mp3' -o '" + dir + "/out.f32' --format f32", dir, nullptr), 0);
    ASSERT_EQ(runJov("mp3 decode '" + dir + "/in.mp3' -o '" + dir + "/out.s16' --format s16", dir, nullptr), 0);
    ASSERT_EQ(runJov("mp3 decode '" + dir + "/in.mp3' -o '" + dir + "/default.raw'", dir, nullptr), 0);
    std::vector<float> floats = readFloats(dir + "/out.f32");
    std::vector<int16_t> shorts = readShorts(dir + "/out.s16");
    std::string error;
    std::vector<float> pcm = decodeStream(stream.data(), (uint32_t)stream.size(), &error);
    // Six frames of 1152 sample periods with two values each: the single channel comes out as
    // pairs, so a frame gives 2304 values.
    ASSERT_EQ(floats.size(), 6u * 2304);
    ASSERT_EQ(shorts.size(), floats.size());
    ASSERT_EQ(pcm.size(), floats.size());
    EXPECT_EQ(readShorts(dir + "/default.raw"), shorts) << "16-bit is the default";
    int clipped = 0;
    for (size_t i = 0; i < floats.size(); ++i) {
        // Dividing by 32768, a power of two, changes just the exponent of such floats, so the
        // comparison can be exact.
        ASSERT_EQ(floats[i], pcm[i] / 32768.0f) << i;
        float v = floats[i] * 32768.0f;
        // The limits come before the rounding, since a value past full scale has no 16-bit form:
        // 40000.0 must give 32767, while 2.5 gives 2, as lrintf rounds half to even by default.
        long expected = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : lrintf(v);
        ASSERT_EQ(shorts[i], expected) << i;
        clipped += fabsf(v) > 32767.0f;
    }
    EXPECT_GT(clipped, 0) << "the stream should reach beyond full scale";
    runCommand("rm -rf '" + dir + "'");
}

TEST(JovMp3, RefusesBadInputWithAReason) {
    std::string dir = makeTempDir();
    std::string vectors = std::string(JOV_SHARED_DIR) + "/vectors/iso-layer3/";
    const struct {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"mp3 decode '" + vectors + "he_free.bit' -o '" + dir + "/out'", 1, "free-format"},
        {"mp3 decode '" + vectors + "he_mode.bit' -o '" + dir + "/out'", 1, "channel mode"},
        {"mp3 decode '" + dir + "/missing.mp3' -o '" + dir + "/out'", 1, "cannot read the file: No such file or directory"},
        {"mp3 decode '" + vectors + "si.bit' -o '" + dir + "/no/such/folder/out'", 1, "/out: No such file or directory"},
        {"mp3 decode '" + vectors + "si.bit'", 2, "usage"},
        {"mp3 decode '" + vectors + "si.bit' -o '" + dir + "/out' --format s24", 2, "usage"},
        {"mp3 encode x -o y", 2, "usage"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(runJov(c.arguments, dir, &errors), c.status) << c.arguments;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.arguments << ": " << errors;
    }
    // The refused decodes that name dir/out share this path, so one look after the loop covers
    // them.
    FILE* leftover = fopen((dir + "/out").c_str(), "rb");
    EXPECT_EQ(leftover, nullptr) << "a refused input leaves no output file";
    if (leftover) fclose(leftover);
    runCommand("rm -rf '" + dir + "'");
}

}  // namespace
