// LZMA compression through liblzma (host tools and tests), in the form
// payload/lzma_decoder.h reads: the five header bytes, then the range coder's bytes of
// a stream of known size without an end marker.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// Largest dictionary the packer uses: the setup keeps a window of this size (or of
// the content's, when that is smaller) for each stream it decodes in pieces.
enum { LZMA_PACK_DICTIONARY = 8 << 20 };

// The dictionary a stream of size bytes is made with: no larger than the content
// needs, so that the setup's window stays small.
inline uint32_t lzmaPackDictionary(uint64_t size) {
    uint32_t dictionary = 1 << 12;
    while (dictionary < size && dictionary < LZMA_PACK_DICTIONARY) dictionary <<= 1;
    return dictionary;
}

// A stream made a part at a time, for contents that are not held whole.
struct LzmaEncoder;
// A stream of exactly size bytes to come; header gets its five bytes. Null when
// liblzma fails.
LzmaEncoder* openLzmaEncoder(uint64_t size, unsigned char* header);
// Compresses length bytes of in and appends what comes out to out; finish with the
// last of the content. 0 on success.
int lzmaEncode(LzmaEncoder* encoder, const unsigned char* in, size_t length, int finish,
               std::vector<unsigned char>* out);
void closeLzmaEncoder(LzmaEncoder* encoder);
// The three, for the packer (payload/payload_writer.h), which does not link liblzma
// where it is built for the setup's tests.
struct LzmaStreaming {
    LzmaEncoder* (*open)(uint64_t size, unsigned char* header);
    int (*encode)(LzmaEncoder* encoder, const unsigned char* in, size_t length, int finish,
                  std::vector<unsigned char>* out);
    void (*close)(LzmaEncoder* encoder);
    // A content held whole: compressLzmaSmallest.
    std::vector<unsigned char> (*smallest)(const unsigned char* in, size_t length, int* branches);
};
extern const LzmaStreaming lzmaStreaming;

// The stream of in, made as the encoder above makes it; empty when liblzma fails.
std::vector<unsigned char> compressLzma(const unsigned char* in, size_t length);
// The smallest of the streams of in with a few literal and position models (the lc, lp
// and pb of its first header byte), and with the best of them once more after liblzma's
// x86 branch conversion: branches says whether that one was smallest, the content to
// be restored with undoX86Branches (payload/x86_branches.h) after decoding. Empty when
// liblzma fails.
std::vector<unsigned char> compressLzmaSmallest(const unsigned char* in, size_t length, int* branches);
