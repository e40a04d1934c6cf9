#include "common/bitmap_file.h"
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

namespace {

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
}
void put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
    b[at] = (unsigned char)v;
    b[at + 1] = (unsigned char)(v >> 8);
}

// An 8-bit palette BMP of the given size with a full 256-colour table.
std::vector<unsigned char> paletteBitmap(int32_t width, int32_t height) {
    uint32_t row = ((uint32_t)width + 3) & ~3u;
    uint32_t bits = 14 + 40 + 1024;
    std::vector<unsigned char> b(bits + row * (uint32_t)(height < 0 ? -height : height));
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, (uint32_t)b.size());
    put32(b, 10, bits);
    put32(b, 14, 40);
    put32(b, 18, (uint32_t)width);
    put32(b, 22, (uint32_t)height);
    put16(b, 26, 1);
    put16(b, 28, 8);
    return b;
}

TEST(BitmapFile, AcceptsACompletePaletteBitmap) {
    std::vector<unsigned char> b = paletteBitmap(220, 156);
    BitmapFileParts parts;
    ASSERT_EQ(0, checkBitmapFile(b.data(), (uint32_t)b.size(), &parts));
    EXPECT_EQ(14u, parts.infoOffset);
    EXPECT_EQ(14u + 40 + 1024, parts.bitsOffset);
    std::vector<unsigned char> topDown = paletteBitmap(5, -3);
    EXPECT_EQ(0, checkBitmapFile(topDown.data(), (uint32_t)topDown.size(), nullptr));
}

TEST(BitmapFile, RefusesWhatGdiWouldReadPast) {
    const struct {
        const char* what;
        size_t at;
        int width;  // 1, 2 or 4 bytes written at `at`; 0 truncates the block to `at`
        uint32_t value;
    } faults[] = {
        {"text, not a bitmap", 0, 2, 'T' | ('X' << 8)},
        {"cut in the pixel rows", 1000, 0, 0},
        {"cut in the colour table", 600, 0, 0},
        {"cut in the headers", 30, 0, 0},
        {"pixel offset past the end", 10, 4, 0x7FFFFFF0},
        {"pixel offset inside the table", 10, 4, 54},
        {"header size past the end", 14, 4, 0xFFFFFF00},
        {"header size too small", 14, 4, 12},
        {"height larger than the rows", 22, 4, 4000},
        {"width larger than the rows", 18, 4, 100000},
        {"zero width", 18, 4, 0},
        {"negative width", 18, 4, 0xFFFFFFFF},
        {"zero height", 22, 4, 0},
        {"run-length compressed", 30, 4, 1},
        {"odd bit count", 28, 2, 7},
        {"two planes", 26, 2, 2},
        {"more colours than the depth allows", 46, 4, 257},
    };
    for (const auto& f : faults) {
        std::vector<unsigned char> b = paletteBitmap(16, 16);
        if (f.width == 0)
            b.resize(f.at);
        else if (f.width == 2)
            put16(b, f.at, (uint16_t)f.value);
        else
            put32(b, f.at, f.value);
        EXPECT_EQ(1, checkBitmapFile(b.data(), (uint32_t)b.size(), nullptr)) << f.what;
    }
    EXPECT_EQ(1, checkBitmapFile(nullptr, 100, nullptr));
}

}  // namespace
