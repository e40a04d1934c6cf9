#include "common/bitmap_file.h"
#include "common/little_endian.h"

enum {
    FILE_HEADER_SIZE = 14,
    INFO_HEADER_SIZE = 40,
    MAX_DIMENSION = 32768,
};

int checkBitmapFile(const unsigned char* data, uint32_t size, BitmapFileParts* parts) {
    if (!data || size < FILE_HEADER_SIZE + INFO_HEADER_SIZE) return 1;
    if (data[0] != 'B' || data[1] != 'M') return 1;
    const unsigned char* info = data + FILE_HEADER_SIZE;
    uint32_t infoSize = readLe32(info);
    if (infoSize < INFO_HEADER_SIZE || infoSize > size - FILE_HEADER_SIZE) return 1;
    int32_t width = (int32_t)readLe32(info + 4);
    int32_t height = (int32_t)readLe32(info + 8);
    uint16_t planes = readLe16(info + 12);
    uint16_t bitCount = readLe16(info + 14);
    uint32_t compression = readLe32(info + 16);
    uint32_t colorsUsed = readLe32(info + 32);
    if (planes != 1 || compression != 0) return 1;  // plain RGB rows only
    if (width <= 0 || width > MAX_DIMENSION) return 1;
    if (height == 0 || height > MAX_DIMENSION || height < -MAX_DIMENSION) return 1;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return 1;
    uint64_t tableEntries = colorsUsed ? colorsUsed : bitCount <= 8 ? (1u << bitCount) : 0;
    if (bitCount <= 8 && tableEntries > (1u << bitCount)) return 1;
    uint64_t tableEnd = FILE_HEADER_SIZE + (uint64_t)infoSize + tableEntries * 4;
    uint32_t bitsOffset = readLe32(data + 10);
    uint64_t rowBytes = (((uint64_t)width * bitCount + 31) / 32) * 4;
    uint64_t rows = height < 0 ? (uint64_t)(-(int64_t)height) : (uint64_t)height;
    if (tableEnd > size || bitsOffset < tableEnd) return 1;
    if ((uint64_t)bitsOffset + rowBytes * rows > size) return 1;
    if (parts) {
        parts->infoOffset = FILE_HEADER_SIZE;
        parts->bitsOffset = bitsOffset;
    }
    return 0;
}
