// Opening albums from files and memory blocks, their directories and chunk lookup.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "sound/album.h"
#include "tests/sound/album_fixture.h"

namespace {

// Ends in the process id, so test runs side by side do not share files. Within one run the same
// name gives the same path, which is why the tests below each use a name of their own.
std::string tempPath(const char* name) {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + std::to_string(getpid());
}

// Replaces whatever the path held, so a test can rewrite one file at several lengths. ASSERT_NE
// leaves only this helper: after a failed open the calling test runs on, with the failure
// recorded.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector's data() may be null, so fwrite is skipped; the opened file is then left
    // with length 0.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// An album of two tracks, texts, a chunk named twice and album-wide data.
AlbumFixture sampleFixture() {
    // The tests below name these chunks by number, 0 to 5 in the order added, so a new chunk
    // belongs at the end.
    AlbumFixture f;
    // Two references, because the links (65534, 3) and (0, 4) both name this chunk.
    uint32_t title = f.addChunk(textChunk("Jingle"), 1, 2);
    uint32_t s0 = f.addChunk(numberedStream(1, 4), 1);
    uint32_t s1 = f.addChunk(numberedStream(1, 5), 1);
    uint32_t shared = f.addChunk(trackInfoChunk(1, plainInfo(1000)), 1);
    uint32_t own = f.addChunk(trackInfoChunk(1, plainInfo(2000)), 1);
    uint32_t wide = f.addChunk(textChunk("wide"), 1);
    f.link(65534, 3, title);
    f.link(65533, 8, shared);
    f.link(65100, 9, wide);
    f.link(0, 4, title);
    f.link(0, 7, s0);
    f.link(1, 7, s1);
    f.link(1, 8, own);
    // Each entry is the index of a track's first link. Links 0 to 2 carry the shared and
    // album-wide numbers, so track 0 starts at link 3 and track 1 at link 5.
    f.tracks = {3, 5};
    return f;
}

TEST(OpenAlbum, ReadsTheDirectoryOfEveryVersion) {
    for (uint16_t version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        AlbumFixture f = sampleFixture();
        f.version = version;
        std::vector<uint8_t> bytes = f.bytes();
        Album* album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
        ASSERT_NE(album, nullptr);
        EXPECT_EQ(album->version, version);
        EXPECT_EQ(album->chunkCount, 6u);
        EXPECT_EQ(album->linkCount, 7u);
        EXPECT_EQ(album->trackCount, 2);
        EXPECT_EQ(album->tracks[1], 5u);
        const AlbumChunk& c = album->chunks[1];
        EXPECT_EQ(c.state, 1u);
        EXPECT_TRUE(c.onFile);
        EXPECT_EQ(c.dataSize, f.chunks[1].data.size());
        EXPECT_EQ(album->chunks[0].refCount, 2u);
        // Old directories carry no kinds: every chunk counts as kind 0.
        EXPECT_EQ(c.kind, version == 3 ? 1 : 0);
        // Still 65535 although a link names this chunk for track 0: opening does not carry the
        // links over into the chunks.
        EXPECT_EQ(c.track, 65535);
        closeAlbum(album);
    }
}

// Each refused case spoils one thing, the magic or the version, while the rest of the file stays
// that of the sample album.
TEST(OpenAlbum, AcceptsBothMagicsAndRefusesOthers) {
    struct Case { const char* magic; uint16_t version; bool opens; };
    const Case cases[] = {
        {"Jov^Media!", 3, true}, {"Jov^Audio!", 3, true}, {"Jov^Audio!", 0, true},
        {"Jov^Media?", 3, false}, {"jov^media!", 3, false}, {"Jov^Media!", 4, false}, {"Jov^Media!", 65535, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.magic) + " v" + std::to_string(c.version));
        AlbumFixture f = sampleFixture();
        f.magic = c.magic;
        f.version = c.version;
        std::vector<uint8_t> bytes = f.bytes();
        Album* album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
        EXPECT_EQ(album != nullptr, c.opens);
        // Also reached with null after a refusal, which closeAlbum accepts.
        closeAlbum(album);
    }
}

// Every block shorter than the album cuts into its directory: each must be refused
// without reading past the block (the sanitizer build checks the reads).
TEST(OpenAlbum, RefusesEveryTruncatedBlock) {
    std::vector<uint8_t> bytes = sampleFixture().bytes();
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly this length, not the full buffer with a smaller size: a read past the
        // end then leaves the allocation instead of landing unnoticed in valid album bytes.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        Album* album = openAlbum(nullptr, cut.data(), (uint32_t)length);
        EXPECT_EQ(album, nullptr) << length;
        closeAlbum(album);
    }
}

TEST(OpenAlbum, RefusesCountsTheDirectoryCannotHold) {
    std::vector<uint8_t> good = sampleFixture().bytes();
    uint32_t directory = readLe32(&good[HEADER_AT_DIRECTORY_OFFSET]);
    // The first two counts are aimed at 32-bit arithmetic: 0x10000000 times an entry size of 16 is
    // 2^32, which wraps to 0 and would seem to fit. 1000 wraps nothing and is simply more than the
    // directory has room for.
    const uint32_t counts[] = {0xFFFFFFFFu, 0x10000000u, 1000};
    for (uint32_t count : counts) {
        std::vector<uint8_t> bytes = good;
        writeLe32(&bytes[directory], count);
        EXPECT_EQ(openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size()), nullptr) << count;
    }
    std::vector<uint8_t> far = good;
    // 16 bytes below 2^32: adding 16 or more to this offset in 32 bits wraps to a small number
    // that would look as if it lay inside the file.
    writeLe32(&far[HEADER_AT_DIRECTORY_OFFSET], 0xFFFFFFF0u);
    EXPECT_EQ(openAlbum(nullptr, far.data(), (uint32_t)far.size()), nullptr);
}

TEST(OpenAlbum, NamedFiles) {
    std::string path = tempPath("album");
    std::vector<uint8_t> bytes = sampleFixture().bytes();
    writeFile(path, bytes);
    Album* album = openAlbum(path.c_str(), nullptr, 0);
    ASSERT_NE(album, nullptr);
    EXPECT_FALSE(album->fromMemory);
    EXPECT_EQ(album->chunkCount, 6u);
    closeAlbum(album);

    // An empty file is an empty album; 1 to 39 bytes are not an album.
    writeFile(path, {});
    album = openAlbum(path.c_str(), nullptr, 0);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->version, 3);
    EXPECT_EQ(album->chunkCount, 0u);
    EXPECT_FALSE(album->hasSource);
    closeAlbum(album);
    // 10 bytes are the whole magic and nothing after it, so a matching magic alone must not be
    // enough to open.
    for (size_t length : {1, 10, 39}) {
        writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        EXPECT_EQ(openAlbum(path.c_str(), nullptr, 0), nullptr) << length;
    }
    remove(path.c_str());
    // A missing file fails, unlike the empty one above, which opens as an album without a source.
    EXPECT_EQ(openAlbum(path.c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(openAlbum(nullptr, nullptr, 0), nullptr);
}

// 259 characters fit the name field; 260 must be refused, not cut to 259 (which
// would open another file).
TEST(OpenAlbum, FileNameLengthLimit) {
    std::string base = tempPath("");
    // Pads the path to exactly 259 characters: /tmp/1234 has 9, so 250 are added. The base must
    // not be longer than 259, or the unsigned subtraction wraps.
    std::string fits = base + std::string(259 - base.size(), 'n');
    std::string tooLong = fits + "x";
    std::vector<uint8_t> bytes = sampleFixture().bytes();
    writeFile(fits, bytes);
    Album* album = openAlbum(fits.c_str(), nullptr, 0);
    EXPECT_NE(album, nullptr);
    closeAlbum(album);
    // No file has the longer name, but the one with 259 characters still exists here. A name cut
    // short would therefore open it and fail the test, so the file is removed only afterwards.
    EXPECT_EQ(openAlbum(tooLong.c_str(), nullptr, 0), nullptr);
    remove(fits.c_str());
}

TEST(OpenAlbum, FileNameWinsOverMemory) {
    std::string path = tempPath("wins");
    std::vector<uint8_t> bytes = sampleFixture().bytes();
    writeFile(path, bytes);
    // Zero bytes hold neither magic, so an album that opens here can only have come from the file.
    std::vector<uint8_t> junk(100, 0);
    Album* album = openAlbum(path.c_str(), junk.data(), 100);
    ASSERT_NE(album, nullptr);
    EXPECT_FALSE(album->fromMemory);
    closeAlbum(album);
    remove(path.c_str());
}

TEST(CreateAlbum, EmptyWithDefaultCapacities) {
    // A capacity of 0 asks for the defaults checked below, not for an album without room.
    Album* album = createAlbum(0, 0);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->version, 3);
    EXPECT_FALSE(album->hasSource);
    EXPECT_EQ(album->trackCapacity, 20);
    EXPECT_EQ(album->chunkCapacity, 80u);
    EXPECT_EQ(album->linkCapacity, 80u);
    EXPECT_EQ(album->chunkCount, 0u);
    // The last slot of the default 80: the table is there up to its full capacity and starts out
    // unused.
    EXPECT_EQ(album->chunks[79].state, 0u);
    EXPECT_EQ(findChunk(album, 0, 7), -1);
    closeAlbum(album);
    closeAlbum(nullptr);
}

TEST(FindChunk, OwnLinksSharedLinksAndAlbumWideNumbers) {
    std::vector<uint8_t> bytes = sampleFixture().bytes();
    Album* album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(album, nullptr);
    struct Case { uint16_t track, key; int32_t chunk; };
    // Track, key and the expected chunk number, -1 for none. Track 0 has links for keys 4 and 7
    // only, so key 8 falls back to the link under 65533 and gives chunk 3. Key 9 exists only under
    // 65100, which an ordinary track does not fall back to.
    const Case cases[] = {
        {0, 7, 1}, {1, 7, 2},
        {0, 4, 0}, {65534, 3, 0},  // one chunk under two names
        {1, 8, 4},                 // own track info wins
        {0, 8, 3},                 // no own track info: the shared one
        {5, 8, 3},                 // beyond the track table: only shared links
        {5, 7, -1},
        {65533, 8, 3},
        {65100, 9, 5},
        {65100, 8, -1}, {65534, 8, -1},  // album-wide numbers never fall back
        {0, 9, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(findChunk(album, c.track, c.key), c.chunk) << c.track << "/" << c.key;
    closeAlbum(album);
}

TEST(FindChunk, ScanStartsAtTheTrackTableAndSkipsBrokenLinks) {
    AlbumFixture f;
    uint32_t a = f.addChunk(numberedStream(1, 2), 1);
    uint32_t b = f.addChunk(numberedStream(1, 3), 1);
    f.link(0, 7, a);     // 0: stands before track 0's first link: never found
    f.link(1, 7, 99);    // 1: no such chunk
    f.link(1, 7, b);     // 2
    f.link(0, 4, a);     // 3
    // Track 0 is searched from link 3 and track 1 from link 1, so the link order and this table
    // have to be changed together.
    f.tracks = {3, 1};
    std::vector<uint8_t> bytes = f.bytes();
    Album* album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(findChunk(album, 0, 7), -1);
    EXPECT_EQ(findChunk(album, 0, 4), 0);
    // The search passes link 1, whose chunk 99 does not exist, and goes on to link 2, which gives
    // chunk 1.
    EXPECT_EQ(findChunk(album, 1, 7), 1);
    closeAlbum(album);
}

TEST(ReadChunk, StaysInsideTheChunk) {
    AlbumFixture f;
    f.addChunk(textChunk("dj_done"), 1);
    f.addChunk(textChunk("next"), 1);
    std::vector<uint8_t> bytes = f.bytes();
    // The same reads from memory and then from a file: both kinds of source must give the same
    // results.
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        SCOPED_TRACE(fromFile);
        std::string path = tempPath("chunk");
        writeFile(path, bytes);
        Album* album = fromFile ? openAlbum(path.c_str(), nullptr, 0)
                                : openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
        ASSERT_NE(album, nullptr);
        AlbumSource* source = openSource(album);
        char text[16] = {0};
        // Returns 0 for success. Offset 8 skips the bytes in front of the text, and 7 is the
        // length of the text without a terminator; the zeroed buffer supplies that.
        EXPECT_EQ(readChunk(album, 0, 8, 7, text, source), 0);
        EXPECT_STREQ(text, "dj_done");
        EXPECT_EQ(album->chunks[0].dataSize, 15u);
        // 8 + 8 is 16, but the chunk has 15 bytes. The source itself goes on into the next chunk,
        // so only the check against the chunk's size can refuse this.
        EXPECT_EQ(readChunk(album, 0, 8, 8, text, source), 1);           // one byte past the data
        // In 32 bits 0xFFFFFFFF + 2 is 1, which would pass a plain comparison with the size.
        EXPECT_EQ(readChunk(album, 0, 0xFFFFFFFFu, 2, text, source), 1);  // offset + length wraps
        EXPECT_EQ(readChunk(album, 2, 0, 1, text, source), 1);           // no such chunk
        EXPECT_EQ(readChunk(album, 2, 0, 0, text, source), 0);           // nothing asked
        // The source was opened from the album, so it is closed before the album goes.
        closeSource(source);
        closeAlbum(album);
        remove(path.c_str());
    }
}

TEST(AlbumSources, MemoryNoneAndFile) {
    std::vector<uint8_t> bytes = sampleFixture().bytes();
    Album* album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(album, nullptr);
    AlbumSource* memory = openSource(album);
    ASSERT_EQ(memory->type, SOURCE_MEMORY);
    uint8_t buffer[16];
    // The last argument is the origin: 0 counts from the start, 1 from the current position, and 2
    // is refused. seekSource returns 0 for success and 1 for refusal.
    EXPECT_EQ(seekSource(memory, 10, 0), 0);
    EXPECT_EQ(seekSource(memory, 5, 1), 0);
    EXPECT_EQ(tellSource(memory), 15);
    EXPECT_EQ(seekSource(memory, 0, 2), 1);
    // From position 15 this would lead to -5.
    EXPECT_EQ(seekSource(memory, -20, 1), 1);
    EXPECT_EQ(seekSource(memory, (int64_t)bytes.size() + 1, 0), 1);
    EXPECT_EQ(seekSource(memory, (int64_t)bytes.size() - 4, 0), 0);
    // readSource reports the other way round from seekSource: 1 for success, 0 for failure. A read
    // that does not fit moves nothing, as the unchanged position shows.
    EXPECT_EQ(readSource(buffer, 5, memory), 0);  // only 4 left: nothing copied
    EXPECT_EQ(tellSource(memory), (int64_t)bytes.size() - 4);
    EXPECT_EQ(readSource(buffer, 4, memory), 1);
    closeSource(memory);
    closeAlbum(album);

    // A newly created album has neither file nor memory behind it. Its source can still be opened
    // and closed, but reads, seeks and tells on it fail.
    Album* empty = createAlbum(1, 1);
    AlbumSource* none = openSource(empty);
    ASSERT_EQ(none->type, SOURCE_NONE);
    EXPECT_EQ(readSource(buffer, 1, none), 0);
    EXPECT_EQ(seekSource(none, 0, 0), 1);
    EXPECT_EQ(tellSource(none), -1);
    closeSource(none);
    closeAlbum(empty);
}

}  // namespace
