// The album writer's canonical layout, read back through the reader.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "sound/album.h"
#include "sound/album_checksum.h"
#include "tools/album/album_stream.h"
#include "tools/album/album_writer.h"

namespace {

// Builds albums in memory, lays them out as one block of bytes and checks that block twice: the
// raw bytes at fixed offsets, then the same data as openAlbum parses it. The path is createAlbum,
// addAlbumChunk or addTextChunk, addAlbumLink with the returned chunk index, then layOutAlbum; the
// built album is closed before the block is reopened, so the comparison rests on the bytes alone.
// The stream and track info builders are tested directly on their output, without an album around
// it.
TEST(AlbumChecksum, IsCrc32Mpeg2) {
    EXPECT_EQ(albumChecksum("123456789", 9), 0x0376E6E7u);
    // With no bytes to fold in, the result is the starting value itself, as this CRC variant has
    // no final inversion.
    EXPECT_EQ(albumChecksum("", 0), ALBUM_CHECKSUM_SEED);
}

std::vector<uint8_t> filled(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

// Three effects with titles, the shared name and year texts, an album title: the
// shape of the setup program's effects album.
Album* effectsAlbum() {
    Album* album = createAlbum(0, 0);
    const char* titles[] = {"dj_done", "dj_slide", "dj_stop"};
    const size_t streamSizes[] = {23662, 18000, 12000};
    // Added out of order: the writer sorts links and renumbers tracks 10, 20, 30 to 0, 1, 2.
    for (int t = 2; t >= 0; --t) {
        // The loop runs 2, 1, 0, so number 30 is added first and 10 last; dj_done and the
        // 23662-byte stream belong to number 10, which must end up as track 0.
        uint16_t number = (uint16_t)(10 * (t + 1));
        std::vector<uint8_t> stream = filled(streamSizes[t], (uint8_t)t);
        std::vector<uint8_t> info = filled(70, (uint8_t)(0x40 + t));
        addAlbumLink(album, number, ALBUM_KEY_TRACK_INFO, addAlbumChunk(album, info.data(), 70, 1, 0));
        addAlbumLink(album, number, ALBUM_KEY_STREAM,
                     addAlbumChunk(album, stream.data(), (uint32_t)stream.size(), 1, 0x5A));
        addAlbumLink(album, number, ALBUM_KEY_TRACK_TITLE, addTextChunk(album, titles[t]));
    }
    addAlbumLink(album, ALBUM_TRACK_SHARED, ALBUM_KEY_SHARED_YEAR, addTextChunk(album, "2026 Jov"));
    addAlbumLink(album, ALBUM_TRACK_SHARED, ALBUM_KEY_SHARED_NAME, addTextChunk(album, "Jov"));
    addAlbumLink(album, ALBUM_TRACK_ALBUM, ALBUM_KEY_ALBUM_TITLE, addTextChunk(album, "Effects"));
    return album;
}

TEST(AlbumWriter, CanonicalLayout) {
    Album* built = effectsAlbum();
    std::vector<uint8_t> file;
    ASSERT_EQ(layOutAlbum(built, &file), 0);
    closeAlbum(built);

    const uint8_t* b = file.data();
    EXPECT_EQ(memcmp(b, "Jov^Media!", 10), 0);
    EXPECT_EQ(readLe16(b + 10), 3);
    EXPECT_EQ(readLe32(b + 14), file.size());
    uint32_t directory = readLe32(b + 18);
    EXPECT_EQ(readLe32(b + 22), 406u);  // 10 + 24 * 12 + 8 * 12 + 4 * 3
    EXPECT_EQ(directory + 406, file.size());
    for (int i = 26; i < 40; ++i) EXPECT_EQ(b[i], 0) << i;

    Album* album = openAlbum(nullptr, file.data(), (uint32_t)file.size());
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->chunkCount, 12u);
    ASSERT_EQ(album->linkCount, 12u);
    ASSERT_EQ(album->trackCount, 3);
    // tracks[] holds the index of a track's first link: the three links of 65534 and 65533 come
    // first, then three per track, giving 3, 6 and 9.
    EXPECT_EQ(album->tracks[0], 3u);
    EXPECT_EQ(album->tracks[1], 6u);
    EXPECT_EQ(album->tracks[2], 9u);

    // Chunks largest first, each behind a header at an even offset; the directory last.
    uint32_t expectedHeader = 40;
    for (uint32_t i = 0; i < album->chunkCount; ++i) {
        const AlbumChunk& c = album->chunks[i];
        if (i) {
            EXPECT_GE(album->chunks[i - 1].dataSize, c.dataSize);
        }
        const uint8_t* h = b + c.dataOffset - 24;
        EXPECT_EQ(c.dataOffset - 24, expectedHeader);
        EXPECT_EQ(memcmp(h, "Jov!C", 5), 0);
        EXPECT_EQ(h[5], 1);
        EXPECT_EQ(readLe32(h + 6), c.checksum);
        EXPECT_EQ(c.checksum, albumChecksum(b + c.dataOffset, c.dataSize));
        EXPECT_EQ(readLe32(h + 10), c.dataOffset);
        EXPECT_EQ(readLe32(h + 14), c.dataSize);
        EXPECT_EQ(h[18], c.kind);
        EXPECT_EQ(h[19], c.flag);
        // Rounds the end of the data up to even: 15 bytes at offset 64 would end at 79 and put the
        // next header at 80, while an even end stays as it is.
        expectedHeader = (c.dataOffset + c.dataSize + 1) & ~1u;
    }
    EXPECT_EQ(album->chunks[0].flag, 0x5A);
    const uint8_t* dirHeader = b + directory - 24;
    EXPECT_EQ(directory - 24, expectedHeader);
    // Track 65535 with key 1 marks the directory. A chunk without links also carries 65535 as its
    // track, but with key 65535, so the key tells them apart.
    EXPECT_EQ(readLe16(dirHeader + 20), 65535);
    EXPECT_EQ(readLe16(dirHeader + 22), 1);
    EXPECT_EQ(dirHeader[18], 1);
    EXPECT_EQ(dirHeader[19], 0);
    EXPECT_EQ(readLe32(dirHeader + 6), albumChecksum(b + directory, 406));

    // Links: 65534, 65533 (keys ascending), then tracks 0, 1, 2 with keys 4, 7, 8.
    const uint16_t tracks[] = {65534, 65533, 65533, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    const uint16_t keys[] = {3, 5, 6, 4, 7, 8, 4, 7, 8, 4, 7, 8};
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(album->links[i].track, tracks[i]) << i;
        EXPECT_EQ(album->links[i].key, keys[i]) << i;
        // Links name chunks by their index in the size-sorted table, so a match with the header
        // also shows that the links followed their chunks through the sorting.
        const AlbumChunk& c = album->chunks[album->links[i].chunk];
        const uint8_t* h = b + c.dataOffset - 24;
        EXPECT_EQ(readLe16(h + 20), tracks[i]);
        EXPECT_EQ(readLe16(h + 22), keys[i]);
    }
    // The track numbered 10 came first: its stream is the 23662-byte one.
    EXPECT_EQ(album->chunks[findChunk(album, 0, 7)].dataSize, 23662u);
    int32_t title = findChunk(album, 0, 4);
    char text[8];
    // 15 is 8 bytes ahead of the text plus 7 letters. The read below skips those 8 and fetches the
    // letters alone, without a terminator, hence the explicit length in the string.
    ASSERT_EQ(album->chunks[title].dataSize, 15u);
    ASSERT_EQ(readChunk(album, title, 8, 7, text, album->source), 0);
    EXPECT_EQ(std::string(text, 7), "dj_done");
    closeAlbum(album);
}

TEST(AlbumWriter, ChunkNamedTwiceIsStoredOnce) {
    Album* built = createAlbum(1, 1);  // small capacities grow as needed
    int32_t title = addTextChunk(built, "Signature");
    EXPECT_EQ(addTextChunk(built, "Signature"), title);
    std::vector<uint8_t> stream = filled(500, 1);
    int32_t s = addAlbumChunk(built, stream.data(), 500, 1, 0);
    int32_t unnamed = addAlbumChunk(built, stream.data(), 3, 0, 0);  // odd size, no link
    ASSERT_GE(unnamed, 0);
    EXPECT_EQ(addAlbumLink(built, 0, ALBUM_KEY_TRACK_TITLE, title), 0);
    EXPECT_EQ(addAlbumLink(built, ALBUM_TRACK_ALBUM, ALBUM_KEY_ALBUM_TITLE, title), 0);
    EXPECT_EQ(addAlbumLink(built, 0, ALBUM_KEY_STREAM, s), 0);
    // Both of these links are refused: chunk 99 does not exist, and the directory's track number
    // is not open to callers. The album can still be laid out afterwards.
    EXPECT_EQ(addAlbumLink(built, 0, ALBUM_KEY_STREAM, 99), 1);
    EXPECT_EQ(addAlbumLink(built, ALBUM_TRACK_DIRECTORY, 1, s), 1);
    std::vector<uint8_t> file;
    ASSERT_EQ(layOutAlbum(built, &file), 0);
    closeAlbum(built);

    Album* album = openAlbum(nullptr, file.data(), (uint32_t)file.size());
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->chunkCount, 3u);
    int32_t a = findChunk(album, ALBUM_TRACK_ALBUM, ALBUM_KEY_ALBUM_TITLE);
    EXPECT_EQ(findChunk(album, 0, ALBUM_KEY_TRACK_TITLE), a);
    EXPECT_EQ(album->chunks[a].refCount, 2u);
    // The unnamed chunk: reference count 0, header 65535/65535, padded to even.
    const AlbumChunk& u = album->chunks[2];
    EXPECT_EQ(u.dataSize, 3u);
    EXPECT_EQ(u.refCount, 0u);
    EXPECT_EQ(readLe16(&file[u.dataOffset - 4]), 65535);
    EXPECT_EQ(readLe16(&file[u.dataOffset - 2]), 65535);
    EXPECT_EQ(file[u.dataOffset + 3], 0);
    EXPECT_EQ((u.dataOffset + 4 + 24) % 2, 0u);
    closeAlbum(album);
}

CompactedFrames framesOf(const std::vector<uint8_t>& rates) {
    CompactedFrames f;
    for (uint8_t r : rates) appendSilentFrame(&f, r, 1);
    return f;
}

TEST(StreamChunk, ConstantWhenAllBitratesAgree) {
    CompactedFrames f;
    for (int i = 0; i < 76; ++i) appendSilentFrame(&f, 7, 0);
    std::vector<uint8_t> chunk;
    ASSERT_EQ(buildStreamChunk(0xFFFB7054u, 2, 1000, f, &chunk), 0);
    // A standard frame at bitrate index 7 is 313 bytes (144 * 96000 / 44100, rounded down) and is
    // stored as 311.
    EXPECT_EQ(chunk.size(), 23662u);  // 26 + 76 * 311
    StreamHeader h;
    decodeStreamHeader(chunk.data(), 1, &h);
    EXPECT_EQ(h.frameSizeMode, 2u);
    EXPECT_EQ(h.lastFrame, 75u);
    EXPECT_EQ(h.channels, 2u);
    EXPECT_EQ(h.sampleRate, 44100u);
    // Taken from the argument, not worked out from the frames, which would hold 76 * 1152 = 87552
    // pairs.
    EXPECT_EQ(h.sampleCount, 1000u);
    const uint8_t word[4] = {0x54, 0x70, 0xFB, 0xFF};
    EXPECT_EQ(memcmp(&chunk[16], word, 4), 0);
    EXPECT_EQ(chunk[26], 0);  // constant streams carry no bitrate in the flags byte
}

TEST(StreamChunk, VariableWithFrameIndex) {
    std::vector<uint8_t> rates;
    for (int i = 0; i < 202; ++i) rates.push_back((uint8_t)(1 + i % 14));
    CompactedFrames f = framesOf(rates);
    std::vector<uint8_t> chunk;
    ASSERT_EQ(buildStreamChunk(0xFFFB9000u, 2, 0, f, &chunk), 0);
    EXPECT_EQ(readLe16(&chunk[14]), 3);
    EXPECT_EQ(readLe32(&chunk[22]), 201u);
    // total already includes frame i when it is compared, so after frame 63 it is the start of
    // frame 64, counted from the first frame. 202 frames give three such coarse offsets, one for
    // each full group of 64.
    uint32_t total = 0;
    for (int i = 0; i < 202; ++i) {
        total += standardFrameLength(rates[i], 0) - 2;
        if (i == 63) {
            EXPECT_EQ(readLe32(&chunk[26]), total);
        }
        if (i == 127) {
            EXPECT_EQ(readLe32(&chunk[30]), total);
        }
        if (i == 191) {
            EXPECT_EQ(readLe32(&chunk[34]), total);
        }
    }
    // The bitrate nibbles follow at 26 + 3 * 4 = 38, two frames a byte with the earlier one in the
    // high half. 202 frames take 101 bytes, which puts the first frame at 139.
    EXPECT_EQ(chunk[38], (1 << 4) | 2);
    EXPECT_EQ(chunk[38 + 100], (rates[200] << 4) | rates[201]);
    EXPECT_EQ(chunk.size(), 139u + total);  // the first frame at byte 139
    EXPECT_EQ(chunk[139], 1 << 4);          // its flags byte names its bitrate

    // Odd count: the last low nibble stays 0.
    CompactedFrames odd = framesOf({9, 10, 11});
    // chunk still holds the previous stream, so the checks count on the call replacing its
    // contents. With 3 frames there are no coarse offsets and the nibbles start at 26: 0x9A, then
    // 0xB0.
    ASSERT_EQ(buildStreamChunk(0xFFFB9000u, 2, 0, odd, &chunk), 0);
    EXPECT_EQ(chunk[26], (9 << 4) | 10);
    EXPECT_EQ(chunk[27], 11 << 4);
}

TEST(StreamChunk, RefusesFramesThatDoNotMatchTheirBitrate) {
    CompactedFrames empty;
    std::vector<uint8_t> chunk;
    EXPECT_EQ(buildStreamChunk(0xFFFB9000u, 2, 0, empty, &chunk), 1);
    CompactedFrames f = framesOf({9, 9});
    // The frame index stores bitrates instead of sizes, so a frame one byte longer than its
    // bitrate says would shift where a reader looks for the frames behind it.
    f.sizes[1] += 1;
    EXPECT_EQ(buildStreamChunk(0xFFFB9000u, 2, 0, f, &chunk), 1);
    CompactedFrames zero = framesOf({9});
    zero.bitrateIndices[0] = 0;
    EXPECT_EQ(buildStreamChunk(0xFFFB9000u, 2, 0, zero, &chunk), 1);
}

TEST(TrackInfoChunk, WordsAsTheFormatCarriesThem) {
    std::vector<uint8_t> chunk;
    buildTrackInfoChunk(makeTrackInfo(2, 1105, 86400, 86400, 0, 6528), &chunk);
    ASSERT_EQ(chunk.size(), 70u);
    // Offsets below count from the record, which starts behind a 4-byte zero word. The fields are
    // packed: the 32-bit rate at r + 50 is not aligned, so a plain struct laid over the record
    // would not match.
    const uint8_t* r = chunk.data() + 4;
    EXPECT_EQ(readLe32(chunk.data()), 0u);
    EXPECT_EQ(readLe32(r), 86400u);
    // The last argument is taken off the length: 86400 - 6528 = 79872 is stored here and again at
    // 20, while the argument itself goes to 28.
    EXPECT_EQ(readLe32(r + 4), 86400u - 6528);
    EXPECT_EQ(readLe32(r + 8), 1105u);
    EXPECT_EQ(readLe32(r + 12), 86400u);
    EXPECT_EQ(readLe32(r + 20), 86400u - 6528);
    EXPECT_EQ(readLe32(r + 28), 6528u);
    EXPECT_EQ(readLe32(r + 32), 0xFFFFFFFFu);
    EXPECT_EQ(readLe16(r + 44), 4096);
    EXPECT_EQ(readLe16(r + 46), 4096);
    EXPECT_EQ(r[48], 2);
    EXPECT_EQ(readLe32(r + 50), 44100u);
    EXPECT_EQ(readLe32(r + 54), 86400u);
}

}  // namespace
