// LZMA compression of one content through liblzma (host tools and tests), in the
// form payload/lzma_decoder.h reads: the five header bytes, then the range coder's
// bytes of a stream of known size without an end marker.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// Largest dictionary the packer uses: the setup keeps a window of this size (or of
// the content's, when that is smaller) for each entry it decodes in pieces.
enum { LZMA_PACK_DICTIONARY = 8 << 20 };

// The stream of in; empty when liblzma fails.
std::vector<unsigned char> compressLzma(const unsigned char* in, size_t length);
