// Checks that a block holds a complete BMP file before GDI is handed its pixels.
#pragma once
#include <stdint.h>

struct BitmapFileParts {
    uint32_t infoOffset;  // the information header and colour table start here
    uint32_t bitsOffset;  // the pixel rows start here
};

// 0 when the block is a BMP file whose headers, colour table and pixel rows all lie
// inside it; 1 otherwise.
int checkBitmapFile(const unsigned char* data, uint32_t size, BitmapFileParts* parts);
