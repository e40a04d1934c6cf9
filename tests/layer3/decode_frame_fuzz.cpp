// libFuzzer target: a stream header chosen by the first byte, then compacted
// frames of the sizes that header allows (a size byte before each frame when the
// stream is variable), all fed to decodeFrame. Any read or write outside the
// decoder's buffers, or undefined behaviour, stops the run.
#include <stdint.h>
#include <string.h>

#include "layer3/layer3_decoder.h"

namespace {

const uint32_t bitrates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

uint32_t frameSizeOf(int index) { return 144000 * bitrates[index] / 44100 - 2; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int ready = (layer3::initTables(), 1);
    (void)ready;
    if (size < 1) return 0;
    int mode = data[0] & 3, variable = (data[0] >> 2) & 1, resets = (data[0] >> 3) & 1;
    int index = (data[0] >> 4) % 14 + 1;
    StreamInfo info;
    if (!layer3::parseHeader(0xFFFB0000u | (uint32_t)index << 12 | (uint32_t)mode << 6, &info, variable)) return 0;
    Layer3Decoder* d = layer3::create(&info);
    if (!d) return 0;
    size_t pos = 1;
    int frame = 0;
    while (pos < size) {
        if (variable) info.frameSize = frameSizeOf(data[pos++] % 14 + 1);
        size_t n = size - pos < info.frameSize ? size - pos : info.frameSize;
        memcpy(d->input, data + pos, n);
        memset(d->input + n, 0, info.frameSize - n);
        pos += n;
        if (resets && ++frame % 3 == 0) layer3::reset(d);
        layer3::decodeFrame(d);
    }
    layer3::destroy(d);
    return 0;
}
