// The packer's writer: the same archive whatever the number of threads, large entries
// deflated in pieces that join into one stream, what deflate does not shrink stored,
// sources read from their files as they are packed, and the faults it names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include "payload/lzma_encoder.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "payload/payload_writer.h"
#include "tests/payload/sample_archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Pieces of every kind: several pieces that deflate, several that do not (stored again),
// exactly one piece, one byte more than one piece, empty, stored on purpose, small text,
// and noise repeated across the pieces' bounds, which only the primed pieces find again.
std::vector<PackEntry> writerEntries() {
    const size_t piece = PACK_PIECE_SIZE;
    Bytes repeated, block = noise(20000);
    while (repeated.size() < 3 * piece) repeated.insert(repeated.end(), block.begin(), block.end());
    return {textEntry(0, "?Desc", "Writer Test"),
            fileEntry(10, "words.txt", wordText(3 * piece + 12345, 7), 1),
            fileEntry(10, "noise.bin", noise(2 * piece + 99), 1),
            fileEntry(10, "one piece.txt", wordText(piece, 8), 1),
            fileEntry(10, "piece and a byte.txt", wordText(piece + 1, 9), 1),
            fileEntry(10, "empty.txt", Bytes(), 1),
            fileEntry(10, "album.jov", wordText(piece + piece / 2, 10), 0),
            fileEntry(10, "small.txt", sampleText(3000), 1),
            fileEntry(10, "repeated.bin", repeated, 1)};
}

// Raw inflate by zlib itself, not the setup's reader.
Bytes zlibInflate(const unsigned char* in, size_t size, size_t expected) {
    Bytes out(expected + 1);
    z_stream s;
    memset(&s, 0, sizeof s);
    EXPECT_EQ(Z_OK, inflateInit2(&s, -15));
    s.next_in = (Bytef*)in, s.avail_in = (uInt)size;
    s.next_out = out.data(), s.avail_out = (uInt)out.size();
    EXPECT_EQ(Z_STREAM_END, inflate(&s, Z_FINISH));
    out.resize(s.total_out);
    EXPECT_EQ(0u, s.avail_in);  // nothing after the stream's end
    inflateEnd(&s);
    return out;
}

// One raw deflate stream by zlib at its highest level.
Bytes zlibDeflate(const Bytes& in) {
    z_stream s;
    memset(&s, 0, sizeof s);
    EXPECT_EQ(Z_OK, deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY));
    Bytes out(deflateBound(&s, (uLong)in.size()));
    s.next_in = (Bytef*)in.data(), s.avail_in = (uInt)in.size();
    s.next_out = out.data(), s.avail_out = (uInt)out.size();
    EXPECT_EQ(Z_STREAM_END, deflate(&s, Z_FINISH));
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

PayloadEntryHeader recordOf(const PayloadArchive& archive, int32_t index) {
    PayloadEntryHeader record;
    EXPECT_EQ(1, entryRecord(archive, index, &record));
    return record;
}

struct Archive {
    Bytes bytes;
    PayloadArchive opened;
    explicit Archive(Bytes b) : bytes(std::move(b)) { EXPECT_EQ(0, openArchive(&opened, bytes.data(), (uint32_t)bytes.size())); }
    ~Archive() { closeArchive(&opened); }
};

Bytes built(const std::vector<PackEntry>& entries, unsigned threads, const PackOptions& options = plainPackOptions) {
    Bytes bytes;
    std::string error;
    EXPECT_EQ(0, buildArchive(entries, &bytes, &error, nullptr, options, threads)) << error;
    return bytes;
}

TEST(PayloadWriter, TheSameBytesWhateverTheNumberOfThreads) {
    const std::vector<PackEntry> entries = writerEntries();
    const Bytes one = built(entries, 1);
    for (unsigned threads : {2u, 3u, 8u, 0u}) EXPECT_TRUE(built(entries, threads) == one) << threads << " threads";
    Archive a(one);
    EXPECT_EQ(1, validateArchive(a.opened, nullptr));
    EXPECT_EQ(one.size(), readLe32(one.data() + ARCHIVE_AT_SIZE));  // nothing after the directory
    for (size_t i = 0; i < entries.size(); i++) {
        uint32_t size = 0;
        int crcOk = 0;
        unsigned char* data = readEntry(a.opened, (int32_t)i, &size, 0, &crcOk);
        ASSERT_TRUE(data || entries[i].content.empty()) << entries[i].name;
        EXPECT_EQ(1, crcOk) << entries[i].name;
        EXPECT_TRUE(Bytes(data, data + size) == entries[i].content) << entries[i].name;
        freeEntryData(data);
    }
}

TEST(PayloadWriter, PiecesJoinIntoOneStreamAsSmallAsOneDeflate) {
    const std::vector<PackEntry> entries = writerEntries();
    Archive a(built(entries, 4));
    struct Case { int32_t index; int deflated; };
    const Case cases[] = {{1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 1}, {8, 1}};
    for (const Case& c : cases) {
        const PackEntry& e = entries[c.index];
        PayloadEntryHeader r = recordOf(a.opened, c.index);
        EXPECT_EQ(c.deflated ? PAYLOAD_FLAG_DEFLATED : PAYLOAD_FLAG_STORED, r.flags) << e.name;
        uint32_t stored = r.storedSize;
        const unsigned char* data = a.bytes.data() + r.headerOffset + r.headerLength;
        if (!c.deflated) {
            EXPECT_EQ(e.content.size(), stored) << e.name;
            continue;
        }
        EXPECT_TRUE(zlibInflate(data, stored, e.content.size()) == e.content) << e.name;
        if (e.content.size() <= PACK_PIECE_SIZE) {
            EXPECT_EQ(deflateRaw(e.content).size(), stored) << e.name;
            continue;
        }
        // Each piece is primed with the 32 KiB before it: against one zlib stream of the
        // whole, the pieces cost next to nothing.
        size_t whole = zlibDeflate(e.content).size();
        EXPECT_LE(stored, whole + whole / 1000 + 64 * (e.content.size() / PACK_PIECE_SIZE)) << e.name;
    }
}

// Entries of one piece get the encoders' best: libdeflate's deflate, which beats zlib's
// highest level, and the smallest of LZMA's literal models, which is not always
// liblzma's default. Text wants another model than a table of 32-bit counters.
TEST(PayloadWriter, EntriesOfOnePieceAreMadeAsSmallAsTheEncodersGo) {
    Bytes counters;
    for (uint32_t i = 0; counters.size() < 60000; i += 7) {
        uint32_t v = i * i;
        counters.insert(counters.end(), (const unsigned char*)&v, (const unsigned char*)&v + 4);
    }
    const Bytes text = wordText(60000, 5);
    EXPECT_LT(deflateRaw(text).size(), zlibDeflate(text).size());
    std::vector<PackEntry> entries = {textEntry(0, "?Desc", "Models"), fileEntry(10, "words.txt", text, 1),
                                      fileEntry(10, "counters.bin", counters, 1)};
    Archive d(built(entries, 2));
    Archive l(built(entries, 2, {2, PACK_LZMA, &lzmaStreaming, 0, 0}));
    EXPECT_EQ(1, validateArchive(l.opened, nullptr));
    std::set<unsigned char> models;
    for (int32_t i = 1; i < 3; i++) {
        const Bytes& content = entries[i].content;
        PayloadEntryHeader r = recordOf(d.opened, i);
        EXPECT_EQ(deflateRaw(content).size(), r.storedSize) << entries[i].name;
        r = recordOf(l.opened, i);
        ASSERT_EQ(PAYLOAD_FLAG_LZMA, r.flags) << entries[i].name;
        Bytes stream(l.bytes.data() + r.dataOffset, l.bytes.data() + r.dataOffset + r.storedSize);
        int branches = -1;
        EXPECT_TRUE(stream == compressLzmaSmallest(content.data(), content.size(), &branches)) << entries[i].name;
        EXPECT_EQ(0, branches) << entries[i].name;
        EXPECT_LE(stream.size(), compressLzma(content.data(), content.size()).size()) << entries[i].name;
        models.insert(stream[0]);
        expectContent(l.opened, i, content);
    }
    EXPECT_EQ(2u, models.size());
}

// Code is compressed after the x86 branch conversion when that makes it smaller, and
// reads back whole and in pieces as it was.
// Code as a compiler lays it out: short runs of other instructions between calls of a
// few dozen functions, each call's displacement relative to where it stands.
Bytes callingCode(size_t size) {
    Bytes code;
    uint32_t seed = 7;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    const unsigned char others[] = {0x48, 0x89, 0xC7, 0x8B, 0x45, 0xF8, 0x31, 0xC0, 0x5D, 0xC3};
    while (code.size() < size) {
        for (uint32_t n = 3 + next() % 12; n > 0; n--) code.push_back(others[next() % sizeof others]);
        uint32_t target = 4096 * (1 + next() % 40);
        uint32_t relative = target - (uint32_t)(code.size() + 5);
        code.push_back(0xE8);
        for (int i = 0; i < 4; i++) code.push_back((unsigned char)(relative >> (8 * i)));
    }
    return code;
}

TEST(PayloadWriter, CodeIsCompressedWithItsBranchesConverted) {
    const Bytes code = callingCode(200000);
    std::vector<PackEntry> entries = {textEntry(0, "?Desc", "Code"), fileEntry(10, "tool.exe", code, 1),
                                      fileEntry(10, "words.txt", wordText(50000, 6), 1)};
    Archive a(built(entries, 2, {2, PACK_LZMA, &lzmaStreaming, 0, 0}));
    EXPECT_EQ(1, validateArchive(a.opened, nullptr));
    PayloadEntryHeader r = recordOf(a.opened, 1);
    EXPECT_EQ(PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_X86, r.flags);
    EXPECT_LT(r.storedSize + r.storedSize / 50, compressLzma(code.data(), code.size()).size());
    EXPECT_EQ(PAYLOAD_FLAG_LZMA, recordOf(a.opened, 2).flags);
    for (int32_t i = 1; i < 3; i++) expectContent(a.opened, i, entries[i].content);
}

struct SourceFiles : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char pattern[] = "/tmp/jov-writer-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override { system(("rm -rf " + dir).c_str()); }
    // The entry with its content in a file instead.
    PackEntry fromFile(const PackEntry& e, const std::string& file) {
        std::ofstream(dir + "/" + file, std::ios::binary).write((const char*)e.content.data(), e.content.size());
        PackEntry f = e;
        f.content.clear();
        f.source = dir + "/" + file;
        f.sourceSize = e.content.size();
        return f;
    }
};

TEST_F(SourceFiles, AreReadAsTheyArePackedAndGiveTheSameArchive) {
    const std::vector<PackEntry> entries = writerEntries();
    std::vector<PackEntry> files;
    for (size_t i = 0; i < entries.size(); i++)
        files.push_back(i ? fromFile(entries[i], "f" + std::to_string(i)) : entries[i]);
    EXPECT_TRUE(built(files, 3) == built(entries, 1));
}

// Format 2 finds a content again from the files themselves, a large one in pieces too,
// and the entry that names it leaves no data of its own.
TEST_F(SourceFiles, AContentFoundAgainIsStoredOnceWhateverTheThreads) {
    const Bytes big = wordText(2 * PACK_PIECE_SIZE + 5, 11), small = sampleText(5000);
    std::vector<PackEntry> entries = {textEntry(0, "?Desc", "Twice"),
                                      fromFile(fileEntry(10, "big.txt", big, 1), "a"),
                                      fromFile(fileEntry(10, "small.txt", small, 1), "b"),
                                      fromFile(fileEntry(11, "big again.txt", big, 1), "c"),
                                      fromFile(fileEntry(11, "small again.txt", small, 1), "d")};
    const PackOptions two = {2, PACK_DEFLATE, nullptr, 0, 0};
    const Bytes once = built(entries, 1, two);
    EXPECT_TRUE(built(entries, 4, two) == once);
    EXPECT_LT(once.size() + deflateRaw(big).size() / 2, built(entries, 4).size());  // version 1 stores both
    Archive a(once);
    EXPECT_EQ(1, validateArchive(a.opened, nullptr));
    for (int32_t again : {3, 4}) {
        PayloadEntryHeader r = recordOf(a.opened, again);
        EXPECT_EQ(again - 2, (int32_t)r.sharedWith);
        // An entry that names another's data points at the first one's.
        EXPECT_EQ(recordOf(a.opened, again - 2).headerOffset, r.headerOffset);
        uint32_t size = 0;
        unsigned char* data = readEntry(a.opened, again, &size, 0, nullptr);
        EXPECT_TRUE(Bytes(data, data + size) == (again == 3 ? big : small));
        freeEntryData(data);
    }
    // The entry area holds the data of the first three entries alone: those that name
    // another's leave no data of their own.
    uint32_t data = 0;
    for (int32_t i = 0; i < 3; i++) data += recordOf(a.opened, i).storedSize;
    EXPECT_EQ(PAYLOAD_HEADER_SIZE + data, readLe32(once.data() + ARCHIVE_AT_DIRECTORY_OFFSET));
}

// An LZMA entry is read and compressed a piece at a time, what comes out waiting in a
// scratch file: the stream is the one compressing it whole gives, and one that does not
// shrink is stored after all.
TEST_F(SourceFiles, LzmaEntriesAreMadeInPiecesAsTheyWouldBeWhole) {
    // Noise then words: more than a piece comes out, and less than went in.
    Bytes words = noise(PACK_PIECE_SIZE + PACK_PIECE_SIZE / 2), hiss = noise(2 * PACK_PIECE_SIZE + 99);
    Bytes text = wordText(PACK_PIECE_SIZE + 3, 12);
    words.insert(words.end(), text.begin(), text.end());
    std::vector<PackEntry> entries = {textEntry(0, "?Desc", "Pieces"),
                                      fromFile(fileEntry(10, "words.txt", words, 1), "a"),
                                      fromFile(fileEntry(10, "noise.bin", hiss, 1), "b"),
                                      fileEntry(10, "small.txt", sampleText(5000), 1)};
    const PackOptions lzma = {2, PACK_LZMA, &lzmaStreaming, 0, 0};
    const Bytes bytes = built(entries, 3, lzma);
    EXPECT_TRUE(built(entries, 1, lzma) == bytes);
    Archive a(bytes);
    EXPECT_EQ(1, validateArchive(a.opened, nullptr));
    PayloadEntryHeader r = recordOf(a.opened, 1);
    ASSERT_EQ(PAYLOAD_FLAG_LZMA, r.flags);
    Bytes whole = compressLzma(words.data(), words.size());
    ASSERT_GT(whole.size(), (size_t)PACK_PIECE_SIZE);  // more than a piece waited in the scratch file
    EXPECT_TRUE(Bytes(bytes.data() + r.dataOffset, bytes.data() + r.dataOffset + r.storedSize) == whole);
    EXPECT_EQ(PAYLOAD_FLAG_STORED, recordOf(a.opened, 2).flags);
    for (int32_t i = 1; i < 4; i++) expectContent(a.opened, i, entries[i].source.empty() ? entries[i].content
                                                                    : i == 1 ? words : hiss);
}

TEST_F(SourceFiles, ThatChangedOrWentAreNamed) {
    const PackEntry big = fileEntry(10, "big.txt", wordText(2 * PACK_PIECE_SIZE, 3), 1);
    struct Case { uint64_t claimed; int remove; const char* error; };
    const Case cases[] = {
        {2 * PACK_PIECE_SIZE + 10, 0, "the file became shorter while it was packed"},
        {PACK_PIECE_SIZE + 10, 0, nullptr},  // grown since: what was found is packed
        {2 * PACK_PIECE_SIZE, 1, "cannot read "},
    };
    for (const Case& c : cases) {
        PackEntry e = fromFile(big, "big.txt");
        e.sourceSize = c.claimed;
        if (c.remove) remove(e.source.c_str());
        Bytes bytes;
        std::string error;
        int failed = buildArchive({textEntry(0, "?Desc", "x"), e}, &bytes, &error, nullptr, plainPackOptions, 2);
        EXPECT_EQ(c.error != nullptr, failed) << c.claimed;
        if (c.error) {
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        }
    }
}

TEST(PayloadWriter, ProgressGrowsFromOneThreadAtATimeAndEndsFull) {
    struct Heard {
        std::vector<uint32_t> positions;
        uint32_t total = 0;
    } heard;
    ProgressSink sink = {[](void* c, uint32_t position, uint32_t total) {
                             ((Heard*)c)->positions.push_back(position);
                             ((Heard*)c)->total = total;
                         },
                         &heard};
    Bytes bytes;
    std::string error;
    ASSERT_EQ(0, buildArchive(writerEntries(), &bytes, &error, &sink, plainPackOptions, 4)) << error;
    ASSERT_GE(heard.positions.size(), 8u);  // a piece at a time
    for (size_t i = 1; i < heard.positions.size(); i++) EXPECT_LE(heard.positions[i - 1], heard.positions[i]);
    EXPECT_EQ(heard.total, heard.positions.back());
}

}  // namespace
