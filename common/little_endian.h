// Little-endian integers in byte buffers, as the payload archive, the albums and
// the bitmaps store them.
#pragma once
#include <stdint.h>

inline uint16_t readLe16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t readLe32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline uint64_t readLe64(const unsigned char* p) {
    return (uint64_t)readLe32(p) | ((uint64_t)readLe32(p + 4) << 32);
}
inline void writeLe16(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}
inline void writeLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}
inline void writeLe64(unsigned char* p, uint64_t v) {
    writeLe32(p, (uint32_t)v);
    writeLe32(p + 4, (uint32_t)(v >> 32));
}
