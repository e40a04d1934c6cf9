// The checksum of album chunk data: CRC-32 with polynomial 0x04C11DB7, most
// significant bit first, no reflection, no final inversion, always started from
// ALBUM_CHECKSUM_SEED (the parameters of CRC-32/MPEG-2).
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : uint32_t { ALBUM_CHECKSUM_SEED = 0xFFFFFFFFu };

uint32_t albumChecksum(const void* data, size_t size);
