// liblzma as the reference for the setup's own LZMA decoder: streams made with chosen
// properties, and liblzma's reading of any stream in the archive's form.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

typedef std::vector<unsigned char> Bytes;

struct LzmaShape {
    unsigned lc, lp, pb;
    uint32_t dictionary;
};

// content compressed by liblzma with the shape, in the archive's form (header first).
Bytes referenceCompress(const Bytes& content, const LzmaShape& shape);
// liblzma's decoding of stream (header first) to unpackedSize bytes: 1 and out when it
// ends cleanly there having used every byte, else 0.
int referenceDecode(const unsigned char* stream, size_t length, uint32_t unpackedSize, Bytes* out);
// The setup's decoder over stream, in pieces from a window of its own (whole 0) or
// into one room (whole 1), with the input handed over in steps of inputStep bytes.
int ownDecode(const unsigned char* stream, size_t length, uint32_t unpackedSize, int whole, size_t inputStep,
              Bytes* out);
// liblzma's x86 branch converter alone, one way or the other (encode: as the packer
// converts; else as liblzma's decoder turns bytes back): the bytes through LZMA1 with the
// filter on one side only.
Bytes referenceX86(const Bytes& in, bool encode);
