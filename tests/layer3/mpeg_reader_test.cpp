// The reader of ordinary MPEG files: tags, the Xing/Info frame with its LAME
// tag, the compacted frame layout, and what it refuses.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/layer3/frame_builder.h"
#include "tools/mpeg/mpeg_reader.h"

namespace {

typedef std::vector<uint8_t> Bytes;

void append(Bytes& to, const Bytes& what) { to.insert(to.end(), what.begin(), what.end()); }

// Only channel 0 gets values, a few ones coded with table 1; a second channel, when the mode has
// one, keeps the defaults of its GranuleSpec.
FrameSpec quietFrame(int bitrateIndex, int mode) {
    FrameSpec f;
    f.bitrateIndex = bitrateIndex;
    f.mode = mode;
    for (int gr = 0; gr < 2; ++gr) {
        f.granules[gr][0].bigValues = {1, 0, 0, 1};
        f.granules[gr][0].tableSelect[0] = 1;
    }
    return f;
}

Bytes id3v2(int bodySize) {
    Bytes tag = {'I', 'D', '3', 4, 0, 0};
    // The size is stored 7 bits to a byte, high part first, and leaves out the 10 header bytes:
    // 300 is 2 * 128 + 44 and becomes 0, 0, 2, 44.
    tag.push_back((uint8_t)((bodySize >> 21) & 0x7F));
    tag.push_back((uint8_t)((bodySize >> 14) & 0x7F));
    tag.push_back((uint8_t)((bodySize >> 7) & 0x7F));
    tag.push_back((uint8_t)(bodySize & 0x7F));
    tag.resize(10 + (size_t)bodySize, 0xFF);  // sync-like bytes inside must not count
    return tag;
}

// A header, the items and a footer, 64 + items bytes in all. The size field leaves out the header:
// 40 bytes of items give a size of 72 in a tag of 104.
Bytes apeTag(int items) {
    Bytes tag(32 + (size_t)items, 'x');
    Bytes footer = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 7, 0, 0};
    uint32_t size = 32 + (uint32_t)items;  // items and footer
    for (int k = 0; k < 4; ++k) footer.push_back((uint8_t)(size >> (8 * k)));
    for (int k = 0; k < 4; ++k) footer.push_back(0);  // item count
    for (int k = 0; k < 3; ++k) footer.push_back(0);
    footer.push_back(0x80);  // a header precedes the items
    footer.resize(32, 0);
    memcpy(tag.data(), footer.data(), 32);  // the header looks like the footer
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

Bytes id3v1() {
    // An ID3v1 tag is the last 128 bytes of a file, so a test has to append it after everything
    // else.
    Bytes tag(128, 0xFF);
    tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
    return tag;
}

// A LAME-made Info frame: Xing fields with all four flags, then the LAME tag.
Bytes infoFrame(int delay, int padding) {
    Bytes frame = buildFrame(quietFrame(9, 1));
    memset(frame.data() + 4, 0, frame.size() - 4);
    const char* fields = "Info\0\0\0\x0F";
    // The fields start behind the 4 header bytes and the 32 bytes of side info of a two-channel
    // frame. The string has zero bytes inside, hence the fixed count of 8: the name and the
    // big-endian flags.
    memcpy(frame.data() + 36, fields, 8);
    // Behind the name and flags lie the four flagged fields: frame count, byte count, a table of
    // 100 bytes and the quality. The LAME tag thus starts at byte 156.
    uint8_t* lame = frame.data() + 36 + 8 + 4 + 4 + 100 + 4;
    memcpy(lame, "LAME3.100", 9);
    // Delay and padding share three bytes, 12 bits each, so neither may exceed 4095. 576 (0x240)
    // and 1234 (0x4D2) become 0x24, 0x04, 0xD2.
    lame[21] = (uint8_t)(delay >> 4);
    lame[22] = (uint8_t)((delay & 15) << 4 | padding >> 8);
    lame[23] = (uint8_t)(padding & 255);
    return frame;
}

TEST(MpegReader, SkipsTagsAndTheInfoFrame) {
    Bytes file = id3v2(300);
    append(file, infoFrame(576, 1234));
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 3; ++i) {
        offsets.push_back((uint32_t)file.size());
        append(file, buildFrame(quietFrame(9, 1)));
    }
    append(file, apeTag(40));
    append(file, id3v1());
    MpegStream s;
    ASSERT_EQ(readMpegStream(file.data(), (uint32_t)file.size(), &s), 0) << s.error;
    EXPECT_EQ(s.frameCount, 3u);
    for (uint32_t i = 0; i < 3 && i < s.frameCount; ++i) {
        EXPECT_EQ(s.frames[i].offset, offsets[i]);
        // Bitrate index 9 is 128 kbit/s: 144 * 128000 / 44100 = 417.96, cut to 417 without a
        // padding byte.
        EXPECT_EQ(s.frames[i].length, 417u);
    }
    EXPECT_TRUE(s.hasInfoFrame);
    EXPECT_TRUE(s.hasLameTag);
    EXPECT_EQ(s.encoderDelay, 576u);
    EXPECT_EQ(s.encoderPadding, 1234u);
    EXPECT_EQ(s.headerWord, s.frames[0].headerWord);
    EXPECT_EQ(s.channels, 2u);
    EXPECT_EQ(s.variableBitrate, 0);
    freeMpegStream(&s);
}

TEST(MpegReader, DropsACutOffLastFrameAndSkipsJunk) {
    Bytes file(37, 0);  // junk before the first frame
    append(file, buildFrame(quietFrame(9, 0)));
    append(file, buildFrame(quietFrame(9, 0)));
    // 0xFF alone is no sync: the next byte would need its top three bits set.
    append(file, Bytes{0xFF, 0x00, 0x12});  // junk between frames
    append(file, buildFrame(quietFrame(9, 0)));
    Bytes last = buildFrame(quietFrame(9, 0));
    // 200 of 417 bytes remain, so the header is whole but the frame is not, and it must not be
    // counted.
    last.resize(200);
    append(file, last);
    MpegStream s;
    ASSERT_EQ(readMpegStream(file.data(), (uint32_t)file.size(), &s), 0) << s.error;
    EXPECT_EQ(s.frameCount, 3u);
    EXPECT_FALSE(s.hasInfoFrame);
    if (s.frameCount == 3) {
        EXPECT_EQ(s.frames[0].offset, 37u);
        EXPECT_EQ(s.frames[1].offset, 37u + 417u);
        EXPECT_EQ(s.frames[2].offset, 37u + 2 * 417u + 3u);
    }
    freeMpegStream(&s);
}

TEST(MpegReader, CompactsEachFrame) {
    const struct {
        int bitrateIndex, crc, padding, modeExtension;
    } cases[] = {{9, 0, 0, 0}, {9, 1, 0, 2}, {14, 0, 1, 3}, {1, 1, 1, 1}, {7, 0, 0, 1}};
    for (const auto& c : cases) {
        FrameSpec spec = quietFrame(c.bitrateIndex, 1);
        spec.crc = c.crc, spec.padding = c.padding, spec.modeExtension = c.modeExtension;
        Bytes frame = buildFrame(spec);
        MpegStream s;
        ASSERT_EQ(readMpegStream(frame.data(), (uint32_t)frame.size(), &s), 0) << s.error;
        ASSERT_EQ(s.frameCount, 1u);
        // One byte of flags, the frame behind its 4-byte header, and one byte of room for padding:
        // 1 + 413 + 1 = 415 for index 9, whatever the CRC and padding.
        uint32_t size = (uint32_t)standardFrameLength(c.bitrateIndex) - 2;
        EXPECT_EQ(s.frames[0].compactSize, size);
        Bytes out(2000, 0xEE);
        EXPECT_EQ(compactFrame(&s, 0, out.data(), size - 1), 0u) << "too small a buffer";
        ASSERT_EQ(compactFrame(&s, 0, out.data(), (uint32_t)out.size()), size);
        // Mode extension in bits 0 and 1, padding in bit 2, CRC in bit 3: the case {14, 0, 1, 3}
        // gives 7. The upper four bits are zero here; with a variable bitrate they hold the
        // bitrate index.
        EXPECT_EQ(out[0], c.modeExtension | c.padding << 2 | c.crc << 3);
        // The two CRC bytes are dropped along with the header, so a frame with a CRC leaves two
        // more zero bytes at the end.
        size_t skip = 4 + 2 * c.crc, body = frame.size() - skip;
        EXPECT_EQ(body, size - 2 + c.padding - 2 * c.crc);
        EXPECT_EQ(memcmp(out.data() + 1, frame.data() + skip, body), 0);
        for (size_t k = 1 + body; k < size; ++k) EXPECT_EQ(out[k], 0) << "unused rest";
        EXPECT_EQ(out[size], 0xEE) << "wrote past the compacted frame";
        // The stream has one frame, so index 1 is out of range and yields 0.
        EXPECT_EQ(compactFrame(&s, 1, out.data(), (uint32_t)out.size()), 0u);
        freeMpegStream(&s);
    }
}

TEST(MpegReader, VariableBitrateFramesCarryTheirBitrateIndex) {
    Bytes file;
    const int indices[] = {14, 9, 1, 9};
    for (int index : indices) append(file, buildFrame(quietFrame(index, 3)));
    MpegStream s;
    ASSERT_EQ(readMpegStream(file.data(), (uint32_t)file.size(), &s), 0) << s.error;
    EXPECT_EQ(s.variableBitrate, 1);
    EXPECT_EQ(s.channels, 1u);
    ASSERT_EQ(s.frameCount, 4u);
    for (int i = 0; i < 4; ++i) {
        Bytes out(2000);
        ASSERT_EQ(compactFrame(&s, (uint32_t)i, out.data(), (uint32_t)out.size()),
                  (uint32_t)standardFrameLength(indices[i]) - 2);
        EXPECT_EQ(out[0] >> 4, indices[i]);
    }
    freeMpegStream(&s);
}

Bytes headerThenZeros(uint32_t word) {
    Bytes b = {(uint8_t)(word >> 24), (uint8_t)(word >> 16), (uint8_t)(word >> 8), (uint8_t)word};
    b.resize(2000, 0);
    return b;
}

TEST(MpegReader, RefusesWhatOneStreamCannotHold) {
    Bytes modeChange = buildFrame(quietFrame(9, 1));
    append(modeChange, buildFrame(quietFrame(9, 1)));
    append(modeChange, buildFrame(quietFrame(9, 3)));
    // The four header words each differ from 0xFFFB9040, MPEG-1 Layer III at 44100 Hz, in one
    // field: version, layer, sample rate or bitrate index. Frame numbers count from 0, so the
    // third frame is frame 2.
    const struct {
        const char* what;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"MPEG-2", headerThenZeros(0xFFF39040u), "MPEG-2"},
        {"Layer II", headerThenZeros(0xFFFD9040u), "Layer I or II"},
        {"48000 Hz", headerThenZeros(0xFFFB9440u), "48000 Hz"},
        {"free format", headerThenZeros(0xFFFB0040u), "free-format"},
        {"channel mode change", modeChange, "channel mode changes at frame 2"},
        {"no frames", Bytes(500, 0x55), "no MPEG audio frames"},
        {"empty", Bytes(), "no MPEG audio frames"},
        {"only tags", id3v2(20), "no MPEG audio frames"},
    };
    for (const auto& c : cases) {
        MpegStream s;
        EXPECT_EQ(readMpegStream(c.file.data(), (uint32_t)c.file.size(), &s), 1) << c.what;
        EXPECT_NE(std::string(s.error).find(c.reason), std::string::npos) << c.what << ": " << s.error;
        // With frames null after a refusal there is no frame list to free, hence no freeMpegStream
        // in this loop.
        EXPECT_EQ(s.frames, nullptr) << c.what;
    }
}

}  // namespace
