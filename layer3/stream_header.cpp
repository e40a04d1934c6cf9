// The stream header word: which streams the decoder takes, and their parameters.
#include "layer3/layer3_decoder.h"

namespace layer3 {

namespace {

// kbit/s of the MPEG-1 Layer III bitrate indexes 1 to 14.
const uint32_t bitrates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

}  // namespace

int parseHeader(uint32_t word, StreamInfo* info, int variableBitrate) {
    if (((word >> 19) & 3) != 3) return 0;
    if (((word >> 17) & 3) != 1) return 0;
    if (((word >> 10) & 3) != 0) return 0;
    uint32_t index = (word >> 12) & 15;
    if (index == 0 || index == 15) return 0;
    if (!info) return 1;
    info->headerWord = word;
    info->sampleRate = 44100;
    info->bitrate = bitrates[index];
    info->channels = ((word >> 6) & 3) == 3 ? 1 : 2;
    info->frameSize = 144000 * info->bitrate / 44100 - 2;
    info->samplesPerFrame = 1152;
    info->prerollFrames = variableBitrate ? 9 : 3;
    info->variableBitrate = (uint32_t)variableBitrate;
    return 1;
}

}  // namespace layer3
