// Table-driven CRC-32, most significant bit first.
#include "sound/album_checksum.h"

namespace {

// Computes chunk checksums a byte at a time from a 256-entry table filled during static
// initialization. The top byte of the running value, XORed with the next data byte, picks the
// entry to fold in.
struct ChecksumTable {
    uint32_t entry[256];
    ChecksumTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            entry[i] = c;
        }
    }
};

const ChecksumTable table;

}  // namespace

// Empty input returns the seed itself.
uint32_t albumChecksum(const void* data, size_t size) {
    const uint8_t* p = (const uint8_t*)data;
    uint32_t crc = ALBUM_CHECKSUM_SEED;
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table.entry[(crc >> 24) ^ p[i]];
    return crc;
}
