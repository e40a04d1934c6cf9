// The layout of a rewritten PE image in the file: the small image (file alignment
// 0x200) written at other alignments keeps every section's bytes at its new place,
// and what points into the file follows; pointers into what is not copied are refused.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "common/little_endian.h"
#include "tests/tools/small_pe.h"
#include "tools/pe/setup_payload.h"

namespace {

enum {
    OPT = 0x44 + 20,
    TEXT_AT = 0x200,      // .text's file offset in the small image
    DEBUG_SIZE = 2 * 28,  // two debug entries at the start of .text
};

struct Rewrite {
    int status;
    std::string error;
    std::vector<unsigned char> bytes;
};

Rewrite rewrite(const std::vector<unsigned char>& bytes, uint32_t alignment) {
    PeImage image;
    Rewrite r;
    std::vector<PeResource> resources;
    putSetupPayload(&resources, std::vector<unsigned char>(5000, 0x77));
    r.status = readPeImage(bytes.data(), bytes.size(), &image, &r.error) ||
               rewriteResources(image, resources, alignment, &r.bytes, &r.error);
    return r;
}

// The small image, signed, with code bytes of its own and a debug directory in .text
// whose entries name data in .reloc (which moves in memory and in the file) and in the
// symbols after the sections.
SmallPe debugPe() {
    SmallPe pe = makeSmallPe(1);
    std::vector<unsigned char>& b = pe.bytes;
    for (int i = DEBUG_SIZE; i < 0x200; i++) b[TEXT_AT + i] = (unsigned char)(i * 13);
    writeLe32(&b[OPT + 4], 0x200);  // size of code: the .text raw size
    writeLe32(&b[OPT + 96 + 8 * 6], 0x1000), writeLe32(&b[OPT + 96 + 8 * 6 + 4], DEBUG_SIZE);
    writeLe32(&b[TEXT_AT + 12], 2), writeLe32(&b[TEXT_AT + 16], 8);
    writeLe32(&b[TEXT_AT + 20], 0x3008), writeLe32(&b[TEXT_AT + 24], pe.relocAt + 8);
    writeLe32(&b[TEXT_AT + 28 + 12], 2), writeLe32(&b[TEXT_AT + 28 + 16], 4);
    writeLe32(&b[TEXT_AT + 28 + 24], pe.symbolsAt + 4);
    return pe;
}

uint32_t rawSizeSum(const PeImage& image, uint32_t flag) {
    uint32_t sum = 0;
    for (const PeSection& s : image.sections)
        if (s.characteristics & flag) sum += s.rawSize;
    return sum;
}

TEST(PeLayout, SectionsMoveToTheFileAlignmentWithTheirBytes) {
    struct Case { const char* what; uint32_t sectionAlignment, asked, expected; };
    const Case cases[] = {
        {"raised to a page", 0x1000, SETUP_FILE_ALIGNMENT, 0x1000},
        {"kept", 0x1000, 0x200, 0x200},
        {"never below the image's own", 0x1000, 0x80, 0x200},
        {"never above the section alignment", 0x1000, 0x10000, 0x1000},
        {"section alignment below a page", 0x200, SETUP_FILE_ALIGNMENT, 0x200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallPe pe = debugPe();
        writeLe32(&pe.bytes[OPT + 32], c.sectionAlignment);
        PeImage old;
        std::string error;
        ASSERT_EQ(0, readPeImage(pe.bytes.data(), pe.bytes.size(), &old, &error)) << error;
        Rewrite r = rewrite(pe.bytes, c.asked);
        ASSERT_EQ(0, r.status) << r.error;
        const std::vector<unsigned char>& out = r.bytes;
        PeImage image;
        ASSERT_EQ(0, readPeImage(out.data(), out.size(), &image, &error)) << error;

        EXPECT_EQ(c.expected, image.fileAlignment);
        EXPECT_EQ(c.expected, image.sizeOfHeaders);
        EXPECT_EQ(0, memcmp(out.data(), pe.bytes.data(), 0x40));  // the DOS header
        // In table order, each on the alignment, none overlapping another.
        uint32_t end = image.sizeOfHeaders;
        for (const PeSection& s : image.sections) {
            SCOPED_TRACE(s.name);
            EXPECT_EQ(0u, s.rawOffset % c.expected);
            EXPECT_EQ(0u, s.rawSize % c.expected);
            EXPECT_LE(end, s.rawOffset);
            end = s.rawOffset + s.rawSize;
        }
        // .text and .reloc hold their old bytes; .text's debug entries are checked below.
        const PeSection& text = image.sections[0];
        const PeSection& reloc = image.sections[2];
        EXPECT_EQ(0, memcmp(&out[text.rawOffset + DEBUG_SIZE], &pe.bytes[TEXT_AT + DEBUG_SIZE], 0x200 - DEBUG_SIZE));
        EXPECT_EQ(0, memcmp(&out[reloc.rawOffset], &pe.bytes[pe.relocAt], 0x200));
        size_t at;
        uint32_t size;
        ASSERT_EQ(0, findSetupPayload(out.data(), out.size(), &at, &size, &error)) << error;
        EXPECT_EQ(std::vector<unsigned char>(5000, 0x77), std::vector<unsigned char>(&out[at], &out[at] + size));

        // The symbols follow the last section; the signature is gone.
        uint32_t symbols = readLe32(&out[0x44 + 8]);
        EXPECT_EQ(end, symbols);
        ASSERT_EQ(symbols + SMALL_PE_SYMBOLS_SIZE, out.size());
        EXPECT_EQ(0, memcmp(&out[symbols], &pe.bytes[pe.symbolsAt], SMALL_PE_SYMBOLS_SIZE));
        EXPECT_EQ(0u, peDirectorySize(image, PE_DIRECTORY_CERTIFICATES));
        // The debug entries name the same bytes at their new places.
        const unsigned char* debug = &out[text.rawOffset];
        EXPECT_EQ(reloc.virtualAddress + 8, readLe32(debug + 20));
        EXPECT_EQ(reloc.rawOffset + 8, readLe32(debug + 24));
        EXPECT_EQ(symbols + 4, readLe32(debug + 28 + 24));
        // Sizes and checksum agree with the new layout.
        EXPECT_EQ(rawSizeSum(image, PE_SCN_CODE), readLe32(&out[OPT + 4]));
        EXPECT_EQ(rawSizeSum(image, PE_SCN_INITIALIZED_DATA), readLe32(&out[OPT + 8]));
        EXPECT_EQ(peChecksum(out.data(), out.size(), OPT + 64), readLe32(&out[OPT + 64]));
        // Written again at the same alignment, nothing moves.
        Rewrite again = rewrite(out, c.asked);
        ASSERT_EQ(0, again.status) << again.error;
        EXPECT_TRUE(again.bytes == out);
    }
}

// A payload too large for memory is held outside: the layout leaves a gap for it, and the
// file written around it, with the checksum taken over the pieces, is the file laid out
// with the payload in memory.
TEST(PeLayout, APayloadHeldOutsideFillsItsGapToTheSameFile) {
    struct Case { uint32_t alignment, size; };
    const Case cases[] = {{0x200, 5000}, {0x200, 5001}, {SETUP_FILE_ALIGNMENT, 1}, {SETUP_FILE_ALIGNMENT, 70001},
                          {SETUP_FILE_ALIGNMENT, 0}};
    SmallPe pe = debugPe();
    PeImage image;
    std::string error;
    ASSERT_EQ(0, readPeImage(pe.bytes.data(), pe.bytes.size(), &image, &error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<unsigned char> payload(c.size);
        for (uint32_t i = 0; i < c.size; i++) payload[i] = (unsigned char)(i * 7 + i / 251);
        std::vector<PeResource> whole, outside;
        putSetupPayload(&whole, payload);
        putOutsideSetupPayload(&outside, c.size);
        std::vector<unsigned char> expected, around;
        ASSERT_EQ(0, rewriteResources(image, whole, c.alignment, &expected, &error)) << error;
        PeGap gap = {0, 0};
        ASSERT_EQ(0, rewriteResources(image, outside, c.alignment, &around, &error, &gap)) << error;
        ASSERT_EQ(c.size, gap.size);
        ASSERT_EQ(expected.size(), around.size() + gap.size);
        std::vector<unsigned char> file(around.begin(), around.begin() + gap.at);
        file.insert(file.end(), payload.begin(), payload.end());
        file.insert(file.end(), around.begin() + gap.at, around.end());
        PeChecksum sum = startPeChecksum(OPT + 64);
        for (size_t at = 0; at < file.size(); at += 999)  // in pieces of odd length
            addToPeChecksum(&sum, file.data() + at, std::min<size_t>(999, file.size() - at));
        writeLe32(&file[OPT + 64], endPeChecksum(sum));
        EXPECT_TRUE(file == expected);
    }
    // One gap holds one resource.
    std::vector<PeResource> two;
    putOutsideSetupPayload(&two, 10);
    two.push_back(two.back());
    two.back().name = resourceKey(102);
    std::vector<unsigned char> out;
    PeGap gap = {0, 0};
    EXPECT_EQ(1, rewriteResources(image, two, 0x200, &out, &error, &gap));
    EXPECT_EQ(1, rewriteResources(image, std::vector<PeResource>(1, two[0]), 0x200, &out, &error));
}

TEST(PeLayout, PointersIntoWhatIsNotCopiedAreRefused) {
    struct Case { const char* what; size_t field; uint32_t value; const char* error; };
    SmallPe pe = debugPe();
    const Case cases[] = {
        {"debug data in the old resources", TEXT_AT + 24, 0x400 + 4, "debug data lies outside"},
        {"debug data in the signature", TEXT_AT + 28 + 24, (uint32_t)pe.bytes.size() - 8, "debug data lies outside"},
        {"symbols past the end", 0x44 + 8, (uint32_t)pe.bytes.size() + 0x100, "symbol table lies outside"},
        {"file alignment above 64 KB", OPT + 36, 0x20000, "file alignment is above 64 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bad = pe.bytes;
        writeLe32(&bad[c.field], c.value);
        Rewrite r = rewrite(bad, SETUP_FILE_ALIGNMENT);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.error.find(c.error)) << r.error;
    }
}

}  // namespace
