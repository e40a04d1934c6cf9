// Where bytes of a loaded 32-bit Windows image lie in its file, from the section table
// of its headers.
#pragma once
#include <stdint.h>

// The file offset of length bytes at address (relative to the image base), read from
// the headers (headerBytes bytes of the image's start, as it is mapped). 0 with *offset
// set when all of them lie in one section's raw data; 1 when the headers are not those
// of an image, reach past headerBytes, or the bytes are not all in the file (a
// section's tail past its raw data is zeros that the file does not hold).
int imageFileOffset(const unsigned char* headers, uint32_t headerBytes, uint32_t address, uint32_t length,
                    uint64_t* offset);
