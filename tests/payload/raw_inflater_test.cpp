// RawInflater's answers, with rooms and inputs cut at awkward places.
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>
#include <vector>
#include "payload/payload_writer.h"
#include "payload/raw_inflater.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Feeds input in pieces of inStep bytes into rooms of outStep bytes, then drains.
// Answers 1 on a clean end, with the output and the running CRC.
int inflateInSteps(const Bytes& input, size_t inStep, uint32_t outStep, Bytes* out, uint32_t* crc) {
    RawInflater* z = RawInflater::open();
    if (!z) return 0;
    int ok = 1;
    unsigned char room[70000];
    for (size_t at = 0; ok && at < input.size(); at += inStep) {
        uint32_t length = (uint32_t)std::min(inStep, input.size() - at);
        const unsigned char* next = input.data() + at;
        // Only the first call for a piece hands over its bytes. When the room fills up, the loop's
        // step sets next to null, so the calls after it collect output from input the inflater
        // already has.
        for (int r = INFLATE_ROOM_FULL; ok && r == INFLATE_ROOM_FULL; next = nullptr) {
            // feed takes the room's size here and leaves the number of bytes it wrote, so the
            // value must be set again before each call.
            uint32_t produced = outStep;
            r = RawInflater::feed(z, next, length, room, &produced);
            ok = r != INFLATE_FAILED;
            if (ok) out->insert(out->end(), room, room + produced);
        }
    }
    for (int r = INFLATE_ROOM_FULL; ok && r == INFLATE_ROOM_FULL;) {
        uint32_t produced = outStep;
        r = RawInflater::drain(z, room, &produced);
        ok = r != INFLATE_FAILED;
        if (ok) out->insert(out->end(), room, room + produced);
    }
    // Closing follows a failure too, so the inflater is released either way; the CRC means
    // something only when ok is 1.
    RawInflater::close(z, crc);
    return ok;
}

TEST(RawInflater, AnyStepSizesGiveTheContentAndItsCrc) {
    const Bytes content = sampleText(200000);
    const Bytes packed = deflateRaw(content);
    const uint32_t expectedCrc = (uint32_t)crc32(crc32(0, Z_NULL, 0), content.data(), (uInt)content.size());
    struct Case { size_t inStep; uint32_t outStep; };
    // 1 << 20 is larger than the packed stream, which so arrives in one piece. 70000 is the full
    // size of room in inflateInSteps: a larger outStep needs a larger array there.
    const Case cases[] = {{1, 1}, {7, 65536}, {65536, 3}, {65536, 65536}, {1 << 20, 65536}, {1, 70000}};
    for (const Case& c : cases) {
        Bytes out;
        uint32_t crc = 0;
        ASSERT_EQ(1, inflateInSteps(packed, c.inStep, c.outStep, &out, &crc)) << c.inStep << "/" << c.outStep;
        EXPECT_TRUE(out == content) << c.inStep << "/" << c.outStep;
        EXPECT_EQ(expectedCrc, crc);
    }
}

TEST(RawInflater, BadStreamsFail) {
    const Bytes packed = deflateRaw(sampleText(5000));
    Bytes trailing = packed;
    trailing.push_back(0);
    Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
    Bytes zlibWrapped = {0x78, 0xDA};  // a zlib header is not raw deflate
    zlibWrapped.insert(zlibWrapped.end(), packed.begin(), packed.end());
    // The low three bits of 0x07 are all set: a final block of type 3, which deflate reserves.
    const Bytes badBlockType = {0x07, 0x00};
    const Bytes* cases[] = {&trailing, &cut, &zlibWrapped, &badBlockType};
    for (const Bytes* input : cases) {
        Bytes out;
        uint32_t crc;
        EXPECT_EQ(0, inflateInSteps(*input, 4096, 65536, &out, &crc)) << input->size();
    }
}

TEST(RawInflater, FeedAnswersRoomFullThenKeepsItsInput) {
    const Bytes content = sampleText(1000);
    const Bytes packed = deflateRaw(content);
    RawInflater* z = RawInflater::open();
    ASSERT_NE(nullptr, z);
    unsigned char out[1100];
    uint32_t room = 600;
    ASSERT_EQ(INFLATE_ROOM_FULL, RawInflater::feed(z, packed.data(), (uint32_t)packed.size(), out, &room));
    EXPECT_EQ(600u, room);
    room = 500;
    // Of 1000 bytes 600 are out, so 400 are left for a room of 500. The room is not filled, and
    // the answer is input used, not room full.
    ASSERT_EQ(INFLATE_INPUT_USED, RawInflater::feed(z, nullptr, 0, out + 600, &room));
    EXPECT_EQ(400u, room);
    // With a room of 0 drain can only report the end. It writes nothing over the start of out,
    // which is compared below.
    room = 0;
    EXPECT_EQ(INFLATE_STREAM_END, RawInflater::drain(z, out, &room));
    EXPECT_EQ(0u, room);
    uint32_t crc = 0;
    RawInflater::close(z, &crc);
    EXPECT_EQ(0, memcmp(out, content.data(), 1000));
    EXPECT_EQ((uint32_t)crc32(crc32(0, Z_NULL, 0), content.data(), 1000), crc);
}

}  // namespace
