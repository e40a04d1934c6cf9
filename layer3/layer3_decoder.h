// MPEG-1 Layer III decoder for the album's compacted frames (44100 Hz only).
// The caller writes one compacted frame at `input` (flags byte first, exactly
// info->frameSize bytes), calls decodeFrame and reads 1152 float pairs from `pcm`.
#pragma once
#include <stdint.h>

struct StreamInfo {
    uint32_t headerWord;       // the stream's MPEG header word, bit 31 = first header bit
    uint32_t sampleRate;       // 44100
    uint32_t bitrate;          // kbit/s
    uint32_t channels;         // 1 for single channel, else 2
    uint32_t frameSize;        // bytes of one compacted frame; set per frame when variable
    uint32_t samplesPerFrame;  // 1152
    uint32_t prerollFrames;    // frames to decode ahead after a reset: 3, or 9 when variable
    uint32_t variableBitrate;  // nonzero when frames differ in bitrate
};

struct Layer3Decoder {
    StreamInfo* info;          // not owned
    uint8_t* input;            // where the next compacted frame goes
    float* pcm;                // samplesPerFrame pairs (left, right), full scale 32767
    int channels;
    int mode;                  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int modeExtension;         // bit 1 middle/side, bit 0 intensity
    int warmupFrames;          // 2 after create/reset, counts the first frames down
    int bitIndex;              // bit reader: next bit in *bytePos, from the top bit
    const uint8_t* bytePos;    // bit reader: current byte
    int pcmPos;                // next output float in pcm
    int frameBodySize;
    int prevFrameBodySize;
    int sideInfoSize;          // 32 for two channels, 17 for one
    int bufferIndex;           // buffer that receives the frame after the current one
    int synthOffset;           // 0-15, step position in synthHistory
    uint8_t* frameBody;
    uint8_t* prevFrameBody;
    uint8_t buffers[2][2308];  // a body always starts 514 bytes in
    float overlap[2][2][576];  // [slot][channel][subband * 18 + line]
    int overlapSlot[2];
    float synthHistory[2][2][272];
    float spectrum[2][576];
    float subbandSamples[2][18][32];
};

namespace layer3 {

// Builds every table once per process, before the first create.
void initTables();
// 1 when headerWord is MPEG-1 Layer III at 44100 Hz with bitrate index 1-14, else 0.
// Fills *info unless it is null; a refused word leaves it untouched.
int parseHeader(uint32_t headerWord, StreamInfo* info, int variableBitrate);
// A fresh decoder for info (kept by address), or null when memory runs out.
Layer3Decoder* create(StreamInfo* info);
// Forgets the bit reservoir before decoding from a new position; keeps overlap and history.
int reset(Layer3Decoder* decoder);
// Decodes the frame at input into pcm; a corrupt frame leaves silence. Always 0.
int decodeFrame(Layer3Decoder* decoder);
void destroy(Layer3Decoder* decoder);

}  // namespace layer3
