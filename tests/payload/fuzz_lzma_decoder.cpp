// Differential fuzzing of the setup's LZMA decoder: the input is a content size (two
// bytes) and a stream. The decoder must agree with itself whether it decodes into one
// room or through its window, and with liblzma, in verdict and content. The same bytes,
// taken as code, come back from the x86 branch conversion as liblzma turns them back.
#include <stdlib.h>
#include <string.h>
#include "payload/lzma_decoder.h"
#include "payload/x86_branches.h"
#include "tests/payload/lzma_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes code(data, data + size);
    undoX86Branches(code.data(), (uint32_t)code.size());
    if (code != referenceX86(Bytes(data, data + size), false)) abort();
    if (size < 2 + LZMA_HEADER_SIZE) return 0;
    uint32_t unpacked = (uint32_t)data[0] | (uint32_t)data[1] << 8;
    Bytes stream(data + 2, data + size);
    // A dictionary of a power of two from 4 KiB, sized alike by both decoders.
    uint32_t dictionary = 1u << (12 + stream[1] % 6);
    for (int i = 0; i < 4; i++) stream[1 + i] = (unsigned char)(dictionary >> (8 * i));
    Bytes pieces, whole, reference;
    int a = ownDecode(stream.data(), stream.size(), unpacked, 0, 1 + data[0] % 64, &pieces);
    int b = ownDecode(stream.data(), stream.size(), unpacked, 1, 4096, &whole);
    if (a != b || pieces != whole) abort();
    unsigned lc = stream[0] % 9, lp = stream[0] / 9 % 5;
    if (stream[0] < 225 && lc + lp <= 4) {  // liblzma takes no more literal context bits
        int c = referenceDecode(stream.data(), stream.size(), unpacked, &reference);
        if (c != a || reference != whole) abort();
    }
    return 0;
}
