// MP3 -> jov album make -> jov album decode, against the decoder's own output of
// the MP3 and against the WAV the MP3 was encoded from. The MP3s are made here with
// sox and lame.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sound/album_track.h"
#include "tests/layer3/raw_files.h"
#include "tests/layer3/stream_decode.h"

namespace {

// The directory is made on the first call and kept in the static, so all paths from at() lie in
// the same place for the whole run.
std::string workDir() {
    static std::string dir;
    if (dir.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/album-roundtrip-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable copy with a
        // terminating zero, not the string's own constant buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        dir = mkdtemp(name.data()) ? name.data() : "/tmp";
    }
    return dir;
}

std::string at(const std::string& name) { return workDir() + "/" + name; }

// Returns the raw status from system(), good for comparing with 0 but not an exit code. The
// command's output is thrown away, so a caller that wants it has to call system() itself.
int run(const std::string& command) { return system((command + " >/dev/null 2>&1").c_str()); }

// Interleaved stereo from a WAV file's data chunk (16-bit as value / 32768, or float).
std::vector<float> wavSamples(const std::string& path) {
    std::vector<uint8_t> b = readBytes(path);
    std::vector<float> out;
    // Skips the RIFF mark, the size and the WAVE mark; the chunks follow, each with a 4-byte name
    // and a 4-byte size.
    size_t p = 12;
    int format = 0;
    while (p + 8 <= b.size()) {
        uint32_t size = readLe32(&b[p + 4]);
        // Format 3 is IEEE float; anything else is read as 16-bit here. The fmt chunk has to stand
        // before the data chunk, since reading ends with the data.
        if (!memcmp(&b[p], "fmt ", 4)) format = readLe16(&b[p + 8]);
        if (!memcmp(&b[p], "data", 4)) {
            // A data size that runs past the end of the file is cut to the bytes present, and the
            // loop below leaves out an incomplete last sample.
            size_t end = p + 8 + size < b.size() ? p + 8 + size : b.size();
            for (size_t q = p + 8; q + (format == 3 ? 4 : 2) <= end; q += format == 3 ? 4 : 2) {
                if (format == 3) {
                    float v;
                    memcpy(&v, &b[q], 4);
                    out.push_back(v);
                } else {
                    out.push_back((int16_t)readLe16(&b[q]) / 32768.0f);
                }
            }
            break;
        }
        // RIFF chunks are padded to an even length, and the size does not count the pad: a chunk
        // of 5 bytes moves p on by 8 + 5 + 1 = 14.
        p += 8 + size + (size & 1);
    }
    return out;
}

// The decoder's output of every audio frame of the MP3, in order from a fresh
// decoder, normalised to 32768.
std::vector<float> decodeMp3(const std::string& path) {
    std::vector<float> out = decodeFile(path, nullptr);
    // Brings the decoder's values to the scale wavSamples returns, so the two can be subtracted
    // directly.
    for (float& v : out) v /= 32768.0f;
    return out;
}

// Offsets and count are in single values, not pairs, so callers double their pair positions.
// Nothing is checked against the vectors' sizes: compare the sizes first, as the tests do.
double maxDifference(const std::vector<float>& a, size_t aFrom, const std::vector<float>& b, size_t bFrom,
                     size_t values) {
    double worst = 0;
    for (size_t k = 0; k < values; ++k) {
        double d = a[aFrom + k] - b[bFrom + k];
        if (d < 0) d = -d;
        if (d > worst) worst = d;
    }
    return worst;
}

// Lag (in pairs, within +-8) at which the decoded track best matches the original.
int bestLag(const std::vector<float>& decoded, const std::vector<float>& original) {
    int best = 0;
    double bestError = -1;
    size_t pairs = decoded.size() / 2;
    for (int lag = -8; lag <= 8; ++lag) {
        double e = 0;
        // Only the left channel is compared. The 2000 pairs left out at each end keep i + lag
        // inside the original when both have about the same length. A track of 4000 pairs or fewer
        // sums nothing, and the result is then -8, not 0.
        for (size_t i = 2000; i + 2000 < pairs; ++i) {
            double d = decoded[2 * i] - original[2 * (i + lag)];
            e += d * d;
        }
        // The negative start value means no lag has been tried yet. A track that comes 3 pairs
        // late gives -3, because its pair i matches pair i - 3 of the original.
        if (bestError < 0 || e < bestError) bestError = e, best = lag;
    }
    return best;
}

class AlbumRoundTrip : public testing::Test {
protected:
    // Runs once for the suite, so the tests share these WAVs and must not change them. Each test
    // encodes the MP3s it needs itself and can therefore run alone.
    static void SetUpTestSuite() {
        // Two tones and a click train: sharp onsets make any offset visible.
        ASSERT_EQ(run("sox -n -r 44100 -c 2 -b 16 " + at("tone.wav") +
                      " synth 1.3 sine 440 sine 1250 synth 1.3 square amod 7 gain -8"), 0);
        ASSERT_EQ(run("sox " + at("tone.wav") + " -c 1 " + at("mono.wav")), 0);
    }
    static void TearDownTestSuite() {
        run("rm -rf '" + workDir() + "'");
    }
};

struct Encoding {
    const char* name;
    const char* lameOptions;
    const char* wav;
    bool gapless;  // lame writes an Info frame with its tag
};

// The --resample options hold the output at 44100 Hz, since lame may choose a lower rate at low
// bitrates and the lengths would no longer agree. The option -t leaves out the Info frame.
const Encoding encodings[] = {
    {"cbr128", "-b 128", "tone.wav", true},
    {"cbr96", "-b 96 --resample 44.1", "tone.wav", true},
    {"vbr", "-V 2", "tone.wav", true},
    {"mono", "-b 64 --resample 44.1 -m m", "mono.wav", true},
    {"untagged", "-b 128 -t", "tone.wav", false},
};

// Each encoding is decoded twice from its album: with --no-info, to compare all frames with the
// decoder's output, and with the track info, to check where the track starts and ends.
TEST_F(AlbumRoundTrip, DecodesAsTheDecoderDoesAndKeepsTheLength) {
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        std::string mp3 = at(std::string(e.name) + ".mp3"), album = at(std::string(e.name) + ".jov");
        ASSERT_EQ(run(std::string("lame --quiet ") + e.lameOptions + " " + at(e.wav) + " " + mp3), 0);
        ASSERT_EQ(run(std::string(JOV_TOOL) + " album make " + album + " " + mp3 + "=" + e.name), 0);
        std::string whole = at(std::string(e.name) + "-whole.wav"), played = at(std::string(e.name) + "-played.wav");
        ASSERT_EQ(run(std::string(JOV_TOOL) + " album decode " + album + " 0 --no-info --float -o " + whole), 0);
        ASSERT_EQ(run(std::string(JOV_TOOL) + " album decode " + album + " 0 --float -o " + played), 0);

        // Frame 0: the Info frame with its tag when lame wrote one, else a silent frame.
        std::vector<uint8_t> albumBytes = readBytes(album);
        Album* opened = openAlbum(nullptr, albumBytes.data(), (uint32_t)albumBytes.size());
        ASSERT_NE(opened, nullptr);
        AlbumTrack* t = openTrack(opened, 0, 0);
        ASSERT_NE(t, nullptr);
        // The chunk's offset counts from the start of the album and the frame's offset from the
        // start of the chunk's data, so both are added.
        const uint8_t* frame0 = albumBytes.data() + opened->chunks[t->streamChunk].dataOffset + t->firstFrameOffset;
        // The tag follows the side information, 32 bytes for MPEG-1 stereo and 17 for mono. Only
        // one byte precedes that in an album frame, so the tag is at 33 or 18, where an MP3 file
        // with its 4-byte header has it at 36 or 21.
        const uint8_t* tag = frame0 + 1 + (t->streamInfo.channels == 2 ? 32 : 17);
        bool hasTag = !memcmp(tag, "Info", 4) || !memcmp(tag, "Xing", 4);
        EXPECT_EQ(hasTag, e.gapless);
        if (!e.gapless) {
            // Starts at 1 because byte 0 stands in front of the side information and need not be
            // zero.
            for (uint32_t k = 1; k < t->streamInfo.frameSize; ++k) ASSERT_EQ(frame0[k], 0) << k;
        }
        closeTrack(t);
        closeAlbum(opened);

        std::vector<float> reference = decodeMp3(mp3);
        std::vector<float> stream = wavSamples(whole), track = wavSamples(played);
        std::vector<float> original = wavSamples(at(e.wav));
        ASSERT_FALSE(reference.empty());
        // Without the info the album plays every frame's output, frame after frame.
        ASSERT_EQ(stream.size(), reference.size());
        // Float output keeps this limit far below a 16-bit step of about 0.00003, so even a
        // rounding to 16 bits on the way would show.
        EXPECT_LT(maxDifference(stream, 0, reference, 0, reference.size()), 1e-7);

        // With it, a LAME-tagged track is exactly as long as the WAV it came from.
        size_t pairs = original.size() / (std::string(e.wav) == "mono.wav" ? 1 : 2);
        if (e.gapless) {
            // The decoded track is stereo even for the mono source, hence two values for each
            // original sample: 1.3 seconds are 57330 pairs or 114660 values.
            ASSERT_EQ(track.size(), 2 * pairs);
        } else {
            // Without a tag there is no length to trim to, so all output plays. Together with the
            // bound checked below, this forces the start offset to be 0.
            ASSERT_EQ(track.size(), reference.size());
        }
        // The start offset as the album states it.
        std::string info = at(std::string(e.name) + ".info");
        // Not through run(): its own redirection would come last and win, leaving the info file
        // empty.
        ASSERT_EQ(system((std::string(JOV_TOOL) + " album info " + album + " > " + info).c_str()), 0);
        std::vector<uint8_t> text = readBytes(info);
        // strstr and strtoul need a terminating zero, which the file's bytes do not have.
        text.push_back(0);
        const char* offset = strstr((const char*)text.data(), "start offset ");
        ASSERT_NE(offset, nullptr);
        // 13 is the length of the searched text including its final space, so the number starts
        // right there.
        size_t startOffset = strtoul(offset + 13, nullptr, 10);
        // Keeps the comparison below inside the reference. The offset counts pairs, so it is
        // doubled to count values.
        ASSERT_LE(2 * startOffset + track.size(), reference.size());
        EXPECT_LT(maxDifference(track, 0, reference, 2 * startOffset, track.size()), 1e-7);

        // Only a tagged track can line up with the WAV: the others still begin with the delay
        // added by encoding and decoding.
        if (e.gapless) {
            std::vector<float> left;
            if (std::string(e.wav) == "mono.wav") {
                // Doubles each mono sample into a pair, because bestLag steps through both inputs
                // in pairs.
                for (float v : original) left.push_back(v), left.push_back(v);
            } else {
                left = original;
            }
            EXPECT_EQ(bestLag(track, left), 0);
        }
    }
}

// A stretch decoded on its own (a jump with pre-roll) equals the same stretch of the
// whole track, in 16-bit and in float.
TEST_F(AlbumRoundTrip, StretchesMatchTheWholeTrack) {
    for (const char* lameOptions : {"-b 128", "-V 2"}) {
        SCOPED_TRACE(lameOptions);
        std::string mp3 = at("stretch.mp3"), album = at("stretch.jov");
        ASSERT_EQ(run(std::string("lame --quiet ") + lameOptions + " " + at("tone.wav") + " " + mp3), 0);
        ASSERT_EQ(run(std::string(JOV_TOOL) + " album make " + album + " --fade-in 3000 --fade-out 5000 " + mp3), 0);
        for (const char* format : {"", " --float"}) {
            std::string whole = at("whole.wav"), part = at("part.raw");
            ASSERT_EQ(run(std::string(JOV_TOOL) + " album decode " + album + " 0" + format + " -o " + whole), 0);
            ASSERT_EQ(run(std::string(JOV_TOOL) + " album decode " + album + " 0 --raw --from 20000 --count 30000" +
                          format + " -o " + part), 0);
            std::vector<float> all = wavSamples(whole);
            std::vector<uint8_t> raw = readBytes(part);
            std::vector<float> stretch;
            bool isFloat = *format != 0;
            // --count is in pairs: 30000 pairs make 240000 bytes as float and 120000 as 16-bit.
            // With --raw there is no header to subtract.
            ASSERT_EQ(raw.size(), 30000u * 2 * (isFloat ? 4 : 2));
            for (size_t q = 0; q < raw.size(); q += isFloat ? 4 : 2) {
                float v;
                if (isFloat) memcpy(&v, &raw[q], 4);
                else v = (int16_t)readLe16(&raw[q]) / 32768.0f;
                stretch.push_back(v);
            }
            // The stretch ends at pair 20000 + 30000, so the whole track must reach that far
            // before the two are compared.
            ASSERT_GE(all.size(), 2 * 50000u);
            EXPECT_LT(maxDifference(stretch, 0, all, 2 * 20000, stretch.size()), 1e-6) << format;
            // The fades: silent first pair, and a quiet last one.
            EXPECT_EQ(all[0], 0.0f);
            // The last value but one is the left channel of the last pair.
            EXPECT_LT(std::abs(all[all.size() - 2]), 0.001f);
        }
    }
}

TEST_F(AlbumRoundTrip, CommandLineErrors) {
    const std::string jov = JOV_TOOL;
    ASSERT_EQ(run("lame --quiet -b 128 " + at("tone.wav") + " " + at("e.mp3")), 0);
    struct Case { std::string command; int exitCode; };
    // Exit code 2 stands for a command line that cannot be used, 1 for a command that was
    // understood but failed. The order matters: the successful make near the end writes the album
    // that the two decodes after it open, and that album has only track 0.
    const Case cases[] = {
        {jov + " album", 2},
        {jov + " album make " + at("e.jov"), 2},
        {jov + " album make " + at("e.jov") + " --fade-in x " + at("e.mp3"), 2},
        {jov + " album make " + at("e.jov") + " " + at("missing.mp3"), 1},
        {jov + " album make " + at("e.jov") + " " + at("tone.wav"), 1},
        {jov + " album make " + at("e.jov") + " --fade-out 99999999 " + at("e.mp3"), 1},
        {jov + " album info " + at("tone.wav"), 1},
        {jov + " album decode " + at("tone.wav") + " 0 -o " + at("x.wav"), 1},
        {jov + " album decode " + at("e.jov") + " 0", 2},
        {jov + " album make " + at("e.jov") + " " + at("e.mp3"), 0},
        {jov + " album decode " + at("e.jov") + " 1 -o " + at("x.wav"), 1},
        {jov + " album decode " + at("e.jov") + " 0 -o " + at("x.wav"), 0},
    };
    for (const Case& c : cases) {
        // Needs the raw status, as an exit code can be taken from it only if the command ended by
        // itself and not by a signal.
        int status = system((c.command + " >/dev/null 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(status)) << c.command;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.command;
    }
}

// The demo product's albums as the sound player will open them: from memory, each
// track with its track info.
TEST_F(AlbumRoundTrip, DemoAlbums) {
    ASSERT_EQ(run(std::string(DEMO_ALBUM_SCRIPT) + " " + JOV_TOOL + " " + at("demo")), 0);
    // maxLength is in pairs and exclusive: 3 * 44100 is three seconds. titles has room for three
    // tracks, so a larger album needs a longer array.
    struct Expect { const char* file; uint16_t tracks; uint16_t mode; uint32_t maxLength; const char* titles[3]; };
    const Expect albums[] = {
        {"JL_sig-b.jov", 1, FRAME_SIZE_VARIABLE, 3 * 44100, {"JovSetup"}},
        {"JovSetupDJFX.jov", 3, FRAME_SIZE_CONSTANT, 44100, {"dj_done", "dj_slide", "dj_stop"}},
    };
    for (const Expect& e : albums) {
        SCOPED_TRACE(e.file);
        std::vector<uint8_t> bytes = readBytes(at("demo") + "/" + e.file);
        Album* album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
        ASSERT_NE(album, nullptr);
        ASSERT_EQ(album->trackCount, e.tracks);
        for (uint16_t t = 0; t < e.tracks; ++t) {
            AlbumTrack* track = openTrack(album, t, TRACK_USE_INFO);
            ASSERT_NE(track, nullptr) << t;
            EXPECT_EQ(track->frameSizeMode, e.mode);
            EXPECT_EQ(track->info.sampleRate, 44100u);
            EXPECT_GT(track->info.playLength, 10000u);
            EXPECT_LT(track->info.playLength, e.maxLength);
            if (e.mode == FRAME_SIZE_CONSTANT) {
                EXPECT_EQ(track->streamInfo.bitrate, 96u);
            }
            // Without TRACK_FLOAT_OUTPUT supply writes 16-bit values, two for each pair of the
            // play length.
            std::vector<int16_t> pcm(2 * track->info.playLength);
            supply(track, pcm.data(), 0, track->info.playLength);
            int peak = 0;
            // The negation is done in int, so even -32768 gives a correct 32768.
            for (int16_t v : pcm) peak = v > peak ? v : -v > peak ? -v : peak;
            // About 9 % of full scale: enough to tell a decoded sound from silence or faint noise.
            EXPECT_GT(peak, 3000) << t;
            closeTrack(track);
            int32_t title = findChunk(album, t, ALBUM_KEY_TRACK_TITLE);
            // findChunk returns -1 when there is no title, which must not be used as an index
            // below.
            ASSERT_GE(title, 0);
            // The text starts after 8 bytes, and one more is added for the terminator: dj_done has
            // 15 bytes of data, so the buffer gets 8 and the read below fills 7.
            std::vector<char> text(album->chunks[title].dataSize - 8 + 1, 0);
            ASSERT_EQ(readChunk(album, title, 8, (uint32_t)text.size() - 1, text.data(), album->source), 0);
            EXPECT_STREQ(text.data(), e.titles[t]);
        }
        closeAlbum(album);
    }
}

}  // namespace
