/*
 * Turns an MPEG file or its bytes into one vector of samples: the reader finds the frames, then
 * each is compacted into the decoder's input, decoded and its output appended, in stream order
 * because Layer III frames build on earlier ones.
 */
#include "tests/layer3/stream_decode.h"

#include <stdlib.h>

#include "layer3/layer3_decoder.h"
#include "tools/mpeg/mpeg_reader.h"

std::vector<float> decodeStream(const uint8_t* data, uint32_t size, std::string* error) {
    std::vector<float> pcm;
    MpegStream stream;
    if (readMpegStream(data, size, &stream)) {
        if (error) *error = stream.error;
        return pcm;
    }
    static int tablesReady = 0;
    // Built once per process, before the first decoder is created.
    if (!tablesReady) layer3::initTables(), tablesReady = 1;
    StreamInfo info;
    layer3::parseHeader(stream.headerWord, &info, stream.variableBitrate);
    Layer3Decoder* d = layer3::create(&info);
    for (uint32_t i = 0; i < stream.frameCount; ++i) {
        // Set anew for each frame, as compact sizes differ with a variable bitrate.
        info.frameSize = stream.frames[i].compactSize;
        compactFrame(&stream, i, d->input, info.frameSize);
        layer3::decodeFrame(d);
        // 1152 pairs per frame, for mono too.
        pcm.insert(pcm.end(), d->pcm, d->pcm + 2304);
    }
    layer3::destroy(d);
    freeMpegStream(&stream);
    return pcm;
}

std::vector<float> decodeFile(const std::string& path, std::string* error) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    char message[256];
    if (loadMpegFile(path.c_str(), &data, &size, message, sizeof message)) {
        if (error) *error = message;
        return {};
    }
    std::vector<float> pcm = decodeStream(data, size, error);
    free(data);
    return pcm;
}

