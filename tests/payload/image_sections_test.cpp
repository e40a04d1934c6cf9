// File offsets of bytes of a loaded image, from a small section table.
#include <gtest/gtest.h>
#include <vector>
#include "common/little_endian.h"
#include "payload/image_sections.h"

namespace {

// Headers of an image with two sections: .text at 0x1000 (0x600 raw bytes at file
// offset 0x400) and .rsrc at 0x3000 (0x2000 raw bytes at 0xA00, 0x2800 in memory).
std::vector<unsigned char> twoSections() {
    std::vector<unsigned char> h(0x400, 0);
    h[0] = 'M', h[1] = 'Z';
    writeLe32(&h[0x3C], 0x80);
    memcpy(&h[0x80], "PE\0\0", 4);
    writeLe16(&h[0x84 + 2], 2);       // sections
    writeLe16(&h[0x84 + 16], 0xE0);   // optional header
    unsigned char* table = &h[0x84 + 20 + 0xE0];
    struct { uint32_t virtualSize, address, rawSize, rawOffset; } sections[] = {
        {0x600, 0x1000, 0x600, 0x400}, {0x2800, 0x3000, 0x2000, 0xA00}};
    for (int i = 0; i < 2; i++) {
        unsigned char* s = table + 40 * i;
        writeLe32(s + 8, sections[i].virtualSize);
        writeLe32(s + 12, sections[i].address);
        writeLe32(s + 16, sections[i].rawSize);
        writeLe32(s + 20, sections[i].rawOffset);
    }
    return h;
}

TEST(ImageSections, FindsBytesInTheRawDataOfOneSection) {
    std::vector<unsigned char> h = twoSections();
    struct Case { uint32_t address, length; int result; uint64_t offset; };
    const Case cases[] = {
        {0x3000, 0x2000, 0, 0xA00},   // all of .rsrc's raw data
        {0x3100, 0x10, 0, 0xB00},
        {0x1000, 1, 0, 0x400},
        {0x4F00, 0x100, 0, 0x2900},   // up to the end of the raw data
        {0x4F00, 0x101, 1, 0},        // one byte into the zeros the file does not hold
        {0x15FF, 2, 1, 0},            // across the end of .text
        {0x2000, 1, 1, 0},            // between sections
        {0x0FFF, 1, 1, 0},            // in the headers
    };
    for (const Case& c : cases) {
        uint64_t offset = 0;
        EXPECT_EQ(c.result, imageFileOffset(h.data(), (uint32_t)h.size(), c.address, c.length, &offset))
            << std::hex << c.address;
        if (c.result == 0) {
            EXPECT_EQ(c.offset, offset) << std::hex << c.address;
        }
    }
}

TEST(ImageSections, RefusesHeadersThatAreNotAnImageOrReachTooFar) {
    struct Case { const char* what; void (*change)(std::vector<unsigned char>&); };
    const Case cases[] = {
        {"no MZ", [](std::vector<unsigned char>& h) { h[1] = 'X'; }},
        {"no PE signature", [](std::vector<unsigned char>& h) { h[0x81] = 'X'; }},
        {"new header past the end", [](std::vector<unsigned char>& h) { writeLe32(&h[0x3C], 0xFFFFFFF0); }},
        {"section table past the end", [](std::vector<unsigned char>& h) { writeLe16(&h[0x84 + 2], 20); }},
        {"cut before the table", [](std::vector<unsigned char>& h) { h.resize(0x84 + 20 + 0xE0 + 79); }},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> h = twoSections();
        c.change(h);
        uint64_t offset = 0;
        EXPECT_EQ(1, imageFileOffset(h.data(), (uint32_t)h.size(), 0x3000, 1, &offset)) << c.what;
    }
}

}  // namespace
