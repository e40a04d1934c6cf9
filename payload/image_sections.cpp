/*
 * Follows the headers from the DOS stub to the PE signature, the COFF header and the section
 * table, then searches the sections for one whose raw data holds the whole range. Each structure
 * is bounded by headerBytes before it is read.
 */
#include "payload/image_sections.h"
#include <string.h>
#include "common/little_endian.h"

namespace {
enum {
    DOS_AT_NEW_HEADER = 0x3C,
    COFF_HEADER_SIZE = 20,  // after the 4-byte signature
    COFF_AT_SECTION_COUNT = 2,
    COFF_AT_OPTIONAL_SIZE = 16,
    SECTION_HEADER_SIZE = 40,
    SECTION_AT_ADDRESS = 12,
    SECTION_AT_RAW_SIZE = 16,
    SECTION_AT_RAW_OFFSET = 20,
};
}

int imageFileOffset(const unsigned char* headers, uint32_t headerBytes, uint32_t address, uint32_t length,
                    uint64_t* offset) {
    if (headerBytes < DOS_AT_NEW_HEADER + 4 || headers[0] != 'M' || headers[1] != 'Z') return 1;
    // 64 bits wide, so adding header sizes to a large stored offset cannot wrap past the bounds
    // tests.
    uint64_t pe = readLe32(headers + DOS_AT_NEW_HEADER);
    if (pe + 4 + COFF_HEADER_SIZE > headerBytes || memcmp(headers + pe, "PE\0\0", 4)) return 1;
    const unsigned char* coff = headers + pe + 4;
    uint32_t count = readLe16(coff + COFF_AT_SECTION_COUNT);
    uint64_t table = pe + 4 + COFF_HEADER_SIZE + readLe16(coff + COFF_AT_OPTIONAL_SIZE);
    if (table + (uint64_t)count * SECTION_HEADER_SIZE > headerBytes) return 1;
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char* s = headers + table + (uint64_t)i * SECTION_HEADER_SIZE;
        uint32_t start = readLe32(s + SECTION_AT_ADDRESS);
        uint64_t into = (uint64_t)address - start;
        // With start 0x1000, raw size 0x200 and raw offset 0x400, address 0x1010 gives into 0x10
        // and file offset 0x410.
        if (address < start || into + length > readLe32(s + SECTION_AT_RAW_SIZE)) continue;
        *offset = readLe32(s + SECTION_AT_RAW_OFFSET) + into;
        return 0;
    }
    return 1;
}
