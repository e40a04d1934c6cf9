// The scripted decoder: the layer3 interface, recording instead of decoding. The
// stream header comes from the real decoder's own file.
#include "tests/sound/scripted_decoder.h"

#include <stdlib.h>
#include <string.h>

#include "layer3/layer3_decoder.h"

ScriptedLog scriptedLog;

void writeScriptedFrame(uint8_t* frame, uint32_t size, uint32_t number, float level) {
    memset(frame, 0, size);
    memcpy(frame + 1, &number, 4);
    memcpy(frame + 5, &level, 4);
}

namespace layer3 {

void initTables() { ++scriptedLog.tableBuilds; }

Layer3Decoder* create(StreamInfo* info) {
    Layer3Decoder* d = (Layer3Decoder*)calloc(1, sizeof(Layer3Decoder));
    d->info = info;
    d->pcm = (float*)calloc(2 * 1152, sizeof(float));
    d->frameBody = d->buffers[1] + 514;
    d->input = d->frameBody - 1;
    ++scriptedLog.liveDecoders;
    return d;
}

int reset(Layer3Decoder*) {
    ++scriptedLog.resets;
    return 0;
}

// The input moves between the two buffers as the real decoder's does, so a reader
// that keeps an old input address writes where nothing is read.
int decodeFrame(Layer3Decoder* d) {
    uint32_t number;
    float level;
    memcpy(&number, d->input + 1, 4);
    memcpy(&level, d->input + 5, 4);
    scriptedLog.decoded.push_back(number);
    scriptedLog.frameSizes.push_back(d->info->frameSize);
    for (int j = 0; j < 1152; ++j) {
        float v = (float)(number * 2048 + j);
        d->pcm[2 * j] = level != 0.0f ? level : v;
        d->pcm[2 * j + 1] = level != 0.0f ? level : -v;
    }
    memset(d->input, 0xEE, d->info->frameSize);
    d->frameBody = d->buffers[d->bufferIndex] + 514;
    d->bufferIndex ^= 1;
    d->input = d->frameBody - 1;
    return 0;
}

void destroy(Layer3Decoder* d) {
    --scriptedLog.liveDecoders;
    free(d->pcm);
    free(d);
}

}  // namespace layer3
