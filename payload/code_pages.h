// The single-byte Windows ANSI code pages a manifest's text can be written in: 874 (Thai)
// and 1250 to 1258. Bytes below 0x80 are ASCII in each.
#pragma once
#include <stdint.h>

// The code points of bytes 0x80 to 0xFF of that code page (0 where it has none), or
// null for a code page not in the list.
const uint16_t* codePageUpperHalf(uint32_t number);
