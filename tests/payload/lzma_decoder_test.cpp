// The setup's LZMA decoder against liblzma: streams liblzma makes decode to their
// content, whatever the properties, the window and the input steps; damaged streams
// are refused where liblzma refuses them, and never read or written out of bounds.
#include <gtest/gtest.h>
#include <string.h>
#include "payload/lzma_decoder.h"
#include "payload/lzma_encoder.h"
#include "tests/payload/lzma_reference.h"
#include "tests/payload/sample_archive.h"

namespace {

// Contents that reach the coder's parts: literals alone, long repeats (rep matches,
// the longest lengths), distances past the small window, and the empty content.
Bytes runs(size_t length) {
    Bytes b(length);
    for (size_t i = 0; i < length; i++) b[i] = (unsigned char)((i / 300) % 3 ? 'a' : i * 13);
    return b;
}
Bytes farRepeats(size_t length) {
    Bytes block = noise(6000), b;
    while (b.size() < length) b.insert(b.end(), block.begin(), block.end());
    b.resize(length);
    return b;
}

struct Case {
    const char* name;
    Bytes content;
};

std::vector<Case> contents() {
    return {{"empty", {}},          {"one byte", {'x'}},        {"noise", noise(20000)},
            {"words", wordText(300000, 5)}, {"runs", runs(70000)}, {"far repeats", farRepeats(50000)}};
}

const LzmaShape shapes[] = {
    {3, 0, 2, 1 << 20},  // the packer's
    {0, 2, 0, 1 << 16},
    {1, 3, 4, 1 << 16},  // the most position bits (liblzma makes lc + lp at most 4)
    {4, 0, 1, 4096},     // a window smaller than most contents
};

TEST(LzmaDecoder, DecodesWhatLiblzmaMakesAsLiblzmaDoes) {
    for (const Case& c : contents())
        for (const LzmaShape& shape : shapes) {
            SCOPED_TRACE(std::string(c.name) + " lc " + std::to_string(shape.lc) + " lp " + std::to_string(shape.lp) +
                         " pb " + std::to_string(shape.pb) + " dictionary " + std::to_string(shape.dictionary));
            Bytes stream = referenceCompress(c.content, shape), reference, whole, pieces;
            ASSERT_FALSE(stream.empty());
            uint32_t size = (uint32_t)c.content.size();
            ASSERT_EQ(1, referenceDecode(stream.data(), stream.size(), size, &reference));
            ASSERT_EQ(1, ownDecode(stream.data(), stream.size(), size, 1, 65536, &whole));
            EXPECT_TRUE(whole == reference);
            // One byte of input at a time and a window that wraps many times.
            ASSERT_EQ(1, ownDecode(stream.data(), stream.size(), size, 0, 1, &pieces));
            EXPECT_TRUE(pieces == c.content);
        }
}

TEST(LzmaDecoder, ThePackersStreamsDecode) {
    for (const Case& c : contents()) {
        SCOPED_TRACE(c.name);
        Bytes stream = compressLzma(c.content.data(), c.content.size()), out;
        ASSERT_FALSE(stream.empty());
        ASSERT_EQ(1, ownDecode(stream.data(), stream.size(), (uint32_t)c.content.size(), 0, 4096, &out));
        EXPECT_TRUE(out == c.content);
    }
}

TEST(LzmaDecoder, TheWindowIsNoLargerThanDictionaryOrContent) {
    Bytes small = compressLzma(runs(5000).data(), 5000), large = referenceCompress(runs(70000), {3, 0, 2, 1 << 16});
    EXPECT_EQ(5000u, lzmaWindowSize(small.data(), 5000));
    EXPECT_EQ(1u << 16, lzmaWindowSize(large.data(), 70000));
    const unsigned char tinyDictionary[LZMA_HEADER_SIZE] = {93, 1, 0, 0, 0};
    EXPECT_EQ(4096u, lzmaWindowSize(tinyDictionary, 1 << 20));  // the least dictionary
    const unsigned char badProperties[LZMA_HEADER_SIZE] = {225, 0, 0, 1, 0};
    EXPECT_EQ(0u, lzmaWindowSize(badProperties, 100));
    // lc 4, lp 1: valid LZMA, but more literal bits than liblzma makes.
    const unsigned char wideLiterals[LZMA_HEADER_SIZE] = {(2 * 5 + 1) * 9 + 4, 0, 0, 1, 0};
    EXPECT_EQ(0u, lzmaWindowSize(wideLiterals, 100));
}

TEST(LzmaDecoder, RefusesStreamsThatDoNotMatchTheirSize) {
    Bytes content = wordText(5000, 9), stream = compressLzma(content.data(), content.size()), out;
    uint32_t size = (uint32_t)content.size();
    struct Fault {
        const char* name;
        Bytes stream;
        uint32_t size;
    };
    Bytes longer = stream, badProperties = stream, badFirst = stream;
    // Made with a 64 KiB dictionary, it reaches 6000 bytes back: beyond the 4 KiB it names.
    Bytes farContent = farRepeats(50000), far = referenceCompress(farContent, {3, 0, 2, 1 << 16});
    far[1] = 0, far[2] = 0x10, far[3] = 0;
    longer.push_back(0);
    badProperties[0] = 225;
    badFirst[LZMA_HEADER_SIZE] = 1;
    std::vector<Fault> faults = {
        {"one byte short", Bytes(stream.begin(), stream.end() - 1), size},
        {"header only", Bytes(stream.begin(), stream.begin() + LZMA_HEADER_SIZE), size},
        {"nothing", {}, size},
        {"a byte left over", longer, size},
        {"properties beyond lc 8, lp 4, pb 4", badProperties, size},
        {"the coder's first byte not zero", badFirst, size},
        {"more content than the stream holds", stream, size + 1},
        {"less content than the stream holds", stream, size - 1},
        {"distances beyond the dictionary it names", far, (uint32_t)farContent.size()},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(0, ownDecode(f.stream.data(), f.stream.size(), f.size, 1, 1024, &out));
        EXPECT_EQ(0, ownDecode(f.stream.data(), f.stream.size(), f.size, 0, 7, &out));
        EXPECT_EQ(0, referenceDecode(f.stream.data(), f.stream.size(), f.size, &out));
    }
}

// Damaged streams: what the decoder accepts, liblzma accepts with the same content.
TEST(LzmaDecoder, DamagedStreamsAreReadAsLiblzmaReadsThem) {
    Bytes content = farRepeats(20000), stream = referenceCompress(content, {3, 0, 2, 4096});
    uint32_t seed = 7;
    int accepted = 0;
    for (int round = 0; round < 1000; round++) {
        Bytes damaged = stream;
        for (int k = 0; k < 1 + round % 3; k++) {
            seed = seed * 1103515245 + 12345;
            size_t at = LZMA_HEADER_SIZE + 1 + (seed >> 8) % (damaged.size() - LZMA_HEADER_SIZE - 1);
            damaged[at] ^= (unsigned char)(1 << ((seed >> 4) & 7));
        }
        Bytes own, reference;
        int ours = ownDecode(damaged.data(), damaged.size(), (uint32_t)content.size(), round & 1, 100, &own);
        int theirs = referenceDecode(damaged.data(), damaged.size(), (uint32_t)content.size(), &reference);
        ASSERT_EQ(theirs, ours) << "round " << round;
        if (ours) {
            EXPECT_TRUE(own == reference);
        }
        accepted += ours;
    }
    EXPECT_LT(accepted, 1000);
}

struct Refusing {
    Bytes stream;
    int given, pieces;
};
int giveOnce(void* context, const unsigned char** bytes, uint32_t* length) {
    Refusing* r = (Refusing*)context;
    if (r->given++) return 1;
    *bytes = r->stream.data();
    *length = (uint32_t)r->stream.size();
    return 0;
}
int refuseSecond(void* context, const unsigned char*, uint32_t) { return ++((Refusing*)context)->pieces > 1; }

TEST(LzmaDecoder, AStopFromThePieceTakerEndsTheDecoding) {
    Bytes content = noise(20000);
    Refusing r = {referenceCompress(content, {3, 0, 2, 4096}), 0, 0};
    LzmaJob job = {giveOnce, nullptr, refuseSecond, &r};
    EXPECT_EQ(0, decodeLzma(job, (uint32_t)content.size()));
    EXPECT_EQ(2, r.pieces);
}

}  // namespace
