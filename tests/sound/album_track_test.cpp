// Opening tracks: stream and track info chunks of every kind, refusals, the frame index.
#include <gtest/gtest.h>

#include "sound/album_track.h"
#include "tests/sound/album_fixture.h"
#include "tests/sound/scripted_decoder.h"

namespace {

struct Opened {
    std::vector<uint8_t> bytes;
    Album* album = nullptr;
    AlbumTrack* track = nullptr;
    Opened(std::vector<uint8_t> b, uint16_t number, uint32_t flags) : bytes(std::move(b)) {
        album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
        if (album) track = openTrack(album, number, flags);
    }
    ~Opened() {
        closeTrack(track);
        closeAlbum(album);
    }
};

std::vector<float> firstPairs(AlbumTrack* track, uint32_t position, uint32_t count) {
    std::vector<float> out(2 * count);
    supply(track, out.data(), position, count);
    return out;
}

// Versions 0 to 2 count every chunk as kind 0: 20-byte stream headers, 50-byte track
// info whose channels, rate and sample count come from the stream header.
TEST(OpenTrack, OldAndCurrentChunkKinds) {
    struct Case { uint16_t version; uint8_t streamKind, infoKind; };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 1}, {3, 2, 1}, {3, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << int(c.streamKind) << " " << int(c.infoKind));
        AlbumFixture f;
        f.version = c.version;
        TrackInfo info = plainInfo(3000, 1152, 0, 0, 8192, 4096);
        info.channels = 9;  // a kind-0 record takes the stream header's value instead
        uint32_t s = f.addChunk(numberedStream(c.streamKind, 6), c.streamKind);
        uint32_t i = f.addChunk(trackInfoChunk(c.infoKind, info), c.infoKind);
        f.link(0, 7, s);
        f.link(0, 8, i);
        f.tracks = {0};
        Opened o(f.bytes(), 0, TRACK_USE_INFO | TRACK_APPLY_GAIN | TRACK_FLOAT_OUTPUT);
        ASSERT_NE(o.track, nullptr);
        EXPECT_EQ(o.track->firstFrameOffset, c.streamKind == 0 ? 20u : 26u);
        EXPECT_EQ(o.track->info.playLength, 3000u);
        EXPECT_EQ(o.track->info.startOffset, 1152u);
        if (c.infoKind == 0) {
            EXPECT_EQ(o.track->info.gain2, 0);
            EXPECT_FLOAT_EQ(o.track->gain, 2.0f);  // the second gain does not exist in kind 0
            // The first two words of the stream header, read in their kind-0 layout.
            // Kinds 1 and 2 begin with a zero word, then channels and the rate's low half.
            EXPECT_EQ(o.track->info.channels, 2);
            EXPECT_EQ(o.track->info.sampleRate, c.streamKind == 0 ? 44100u : 0u);
            EXPECT_EQ(o.track->info.sampleCount, c.streamKind == 0 ? 6u * 1152 : 0xAC440002u);
        } else {
            EXPECT_FLOAT_EQ(o.track->gain, 1.0f);  // the second gain replaces the first
            EXPECT_EQ(o.track->info.channels, 9);
        }
        // Start offset 1152: position 0 is frame 2's first pair, at gain 2 or 1.
        std::vector<float> out = firstPairs(o.track, 0, 1);
        EXPECT_FLOAT_EQ(out[0], 2.0f * 2048 * o.track->gain);
    }
}

TEST(OpenTrack, RefusesWhatCannotBePlayed) {
    auto withStream = [](std::vector<uint8_t> stream, uint8_t streamKind, uint8_t infoKind = 1) {
        AlbumFixture f;
        uint32_t s = f.addChunk(std::move(stream), streamKind);
        uint32_t i = f.addChunk(trackInfoChunk(1, plainInfo(1000)), infoKind);
        f.link(0, 7, s);
        f.link(0, 8, i);
        f.tracks = {0};
        return f.bytes();
    };
    std::vector<uint8_t> good = numberedStream(1, 4);
    auto patched = [&good](size_t at, uint32_t value, int width) {
        std::vector<uint8_t> s = good;
        if (width == 2) writeLe16(&s[at], value); else writeLe32(&s[at], value);
        return s;
    };
    struct Case { const char* what; std::vector<uint8_t> album; uint32_t flags; bool opens; };
    const Case cases[] = {
        {"playable", withStream(good, 1), TRACK_USE_INFO, true},
        {"stream kind 3", withStream(good, 3), 0, false},
        {"stream kind 255", withStream(good, 255), 0, false},
        {"info kind 2", withStream(good, 1, 2), TRACK_USE_INFO, false},
        {"info kind 2, wanted only for gain", withStream(good, 1, 2), TRACK_APPLY_GAIN, false},
        {"info kind 2, not wanted", withStream(good, 1, 2), TRACK_FLOAT_OUTPUT, true},
        {"mode 1", withStream(patched(14, 1, 2), 1), 0, false},
        {"mode 4", withStream(patched(14, 4, 2), 1), 0, false},
        {"MPEG-2", withStream(patched(16, headerWordFor(7) & ~(1u << 19), 4), 1), 0, false},
        {"Layer II", withStream(patched(16, (headerWordFor(7) & ~(3u << 17)) | (2u << 17), 4), 1), 0, false},
        {"48000 Hz", withStream(patched(16, headerWordFor(7) | (1u << 10), 4), 1), 0, false},
        {"bitrate index 0", withStream(patched(16, headerWordFor(0), 4), 1), 0, false},
        {"bitrate index 15", withStream(patched(16, headerWordFor(15), 4), 1), 0, false},
        {"header cut short", withStream(std::vector<uint8_t>(good.begin(), good.begin() + 25), 1), 0, false},
    };
    for (const Case& c : cases) {
        Opened o(c.album, 0, c.flags);
        ASSERT_NE(o.album, nullptr) << c.what;
        EXPECT_EQ(o.track != nullptr, c.opens) << c.what;
    }
    EXPECT_EQ(scriptedLog.liveDecoders, 0);
}

TEST(OpenTrack, TrackInfoOwnSharedOrMissing) {
    AlbumFixture f;
    uint32_t s0 = f.addChunk(numberedStream(1, 3), 1);
    uint32_t s1 = f.addChunk(numberedStream(1, 3), 1);
    uint32_t shared = f.addChunk(trackInfoChunk(1, plainInfo(777)), 1);
    f.link(65533, 8, shared);
    f.link(0, 7, s0);
    f.link(1, 7, s1);
    f.tracks = {1, 2};
    std::vector<uint8_t> bytes = f.bytes();
    Opened o(bytes, 1, TRACK_USE_INFO);
    ASSERT_NE(o.track, nullptr);
    EXPECT_EQ(o.track->info.playLength, 777u);
    Opened missing(bytes, 2, 0);  // no stream of its own
    EXPECT_EQ(missing.track, nullptr);

    AlbumFixture g;
    g.link(0, 7, g.addChunk(numberedStream(1, 3), 1));
    g.tracks = {0};
    std::vector<uint8_t> noInfo = g.bytes();
    EXPECT_EQ(Opened(noInfo, 0, TRACK_USE_INFO).track, nullptr);
    EXPECT_NE(Opened(noInfo, 0, TRACK_FLOAT_OUTPUT).track, nullptr);
}

TEST(OpenTrack, GainFromTheInfo) {
    struct Case { uint16_t gain, gain2; bool applied; float g; };
    const Case cases[] = {{8192, 0, true, 2.0f}, {8192, 2048, true, 0.5f}, {0, 1024, true, 0.25f}, {0, 0, false, 1.0f}};
    for (const Case& c : cases) {
        Opened o(oneTrackAlbum(numberedStream(1, 3), plainInfo(2000, 0, 0, 0, c.gain, c.gain2)), 0,
                 TRACK_APPLY_GAIN | TRACK_FLOAT_OUTPUT);
        ASSERT_NE(o.track, nullptr);
        EXPECT_EQ((o.track->flags & TRACK_APPLY_GAIN) != 0, c.applied);
        // Without TRACK_USE_INFO the start offset and fades stay off, the gain applies.
        std::vector<float> out = firstPairs(o.track, 5, 1);
        EXPECT_FLOAT_EQ(out[0], (2048 + 5) * c.g);
    }
}

// Small variable streams: no coarse offsets below 64 frames, and an odd frame count
// leaves the last low nibble unused.
TEST(OpenTrack, VariableStreamIndex) {
    struct Case { uint32_t frames; uint32_t firstFrame; };
    const Case cases[] = {{1, 26 + 1}, {5, 26 + 3}, {63, 26 + 32}, {64, 26 + 4 + 32}, {202, 26 + 12 + 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        std::vector<uint8_t> rates;
        for (uint32_t i = 0; i < c.frames; ++i) rates.push_back((uint8_t)(1 + i % 14));
        Opened o(oneTrackAlbum(scriptedStream(1, rates, std::vector<float>(c.frames, 0.0f), true), plainInfo(100)), 0,
                 TRACK_FLOAT_OUTPUT);
        ASSERT_NE(o.track, nullptr);
        EXPECT_EQ(o.track->firstFrameOffset, c.firstFrame);
        EXPECT_EQ(o.track->frameSizeMode, FRAME_SIZE_VARIABLE);
    }
}

TEST(OpenTrack, RefusesBitrateNibblesZeroAndFifteen) {
    for (uint8_t bad : {0, 15}) {
        for (uint32_t at : {0u, 4u, 63u, 70u}) {
            std::vector<uint8_t> rates(71, 9);
            rates[at] = bad;
            std::vector<uint8_t> stream = scriptedStream(1, rates, std::vector<float>(71, 0.0f));
            Opened o(oneTrackAlbum(stream, plainInfo(100)), 0, 0);
            ASSERT_NE(o.album, nullptr);
            EXPECT_EQ(o.track, nullptr) << int(bad) << " at " << at;
        }
    }
    // The unused low nibble of an odd count is not a frame.
    std::vector<uint8_t> rates = {9, 10, 9};
    std::vector<uint8_t> stream = scriptedStream(1, rates, std::vector<float>(3, 0.0f));
    stream[26 + 1] |= 0x0F;
    EXPECT_NE(Opened(oneTrackAlbum(stream, plainInfo(100)), 0, 0).track, nullptr);
}

TEST(OpenTrack, RefusesAFrameIndexLongerThanTheChunk) {
    std::vector<uint8_t> rates = {9, 10, 9, 10};
    std::vector<uint8_t> stream = scriptedStream(1, rates, std::vector<float>(4, 0.0f));
    for (uint32_t last : {1000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> s = stream;
        writeLe32(&s[22], last);
        Opened o(oneTrackAlbum(s, plainInfo(100)), 0, 0);
        ASSERT_NE(o.album, nullptr);
        EXPECT_EQ(o.track, nullptr) << last;
    }
}

TEST(OpenTrack, BuildsTheDecoderTablesOnce) {
    int before = scriptedLog.tableBuilds;
    Opened a(oneTrackAlbum(numberedStream(1, 3), plainInfo(100)), 0, 0);
    Opened b(oneTrackAlbum(numberedStream(1, 3), plainInfo(100)), 0, 0);
    ASSERT_NE(b.track, nullptr);
    EXPECT_LE(scriptedLog.tableBuilds, 1);
    EXPECT_GE(scriptedLog.tableBuilds, before);
}

// A directory that is whole but names data beyond the block: nothing is read outside
// it. A constant stream opens and plays silence where its frames are missing; a
// variable stream whose index lies outside is refused.
TEST(OpenTrack, ChunksReachingPastTheBlock) {
    struct Case { bool variable; uint32_t sizeGrowth; uint32_t offsetShift; bool opens; };
    const Case cases[] = {
        {false, 5000, 0, true}, {false, 0, 0x7FFFFFF0u, false},
        {true, 5000, 0, true},  {true, 0, 0x7FFFFFF0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variable << " " << c.sizeGrowth << " " << c.offsetShift);
        std::vector<uint8_t> stream = scriptedStream(1, {9, 10, 9}, {0, 0, 0}, c.variable);
        std::vector<uint8_t> bytes = oneTrackAlbum(stream, plainInfo(100));
        uint32_t directory = readLe32(&bytes[HEADER_AT_DIRECTORY_OFFSET]);
        uint8_t* entry = &bytes[directory + 4];  // the stream chunk comes first
        writeLe32(entry + 4, readLe32(entry + 4) + c.offsetShift);
        writeLe32(entry + 8, readLe32(entry + 8) + c.sizeGrowth);
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());  // no spare capacity behind the block
        Album* album = openAlbum(nullptr, exact.data(), (uint32_t)exact.size());
        ASSERT_NE(album, nullptr);
        AlbumTrack* track = openTrack(album, 0, TRACK_FLOAT_OUTPUT);
        EXPECT_EQ(track != nullptr, c.opens);
        if (track) {
            std::vector<float> out(2 * 1152 * 8);
            supply(track, out.data(), 0, 1152 * 8);
            EXPECT_EQ(out[0], 2048.0f);           // frame 1 is there
            EXPECT_EQ(out.back(), 0.0f);          // frames past the stream are silent
            closeTrack(track);
        }
        closeAlbum(album);
    }
}

}  // namespace
