// The audio chunks of one track: the stream chunk (key 7) built from compacted
// frames, and the track info chunk (key 8).
#pragma once
#include <stdint.h>

#include <vector>

#include "sound/album_format.h"

// The compacted frames of one track in stream order.
struct CompactedFrames {
    std::vector<uint8_t> bytes;           // frames back to back
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> bitrateIndices;  // 1-14
};

// Appends a frame that decodes to silence: zero side information, no main data.
void appendSilentFrame(CompactedFrames* frames, uint32_t bitrateIndex, int variableBitrate);

// Builds the data of a kind-1 stream chunk: constant frame size when every frame has
// the same bitrate index, else variable with the frame index. 0 on success; 1 when
// there are no frames or a frame's size does not match its bitrate index.
int buildStreamChunk(uint32_t headerWord, uint32_t channels, uint32_t sampleCount, const CompactedFrames& frames,
                     std::vector<uint8_t>* chunk);

// A track info as this tool writes it: gain 1.0 in both gain fields, 44100 Hz.
TrackInfo makeTrackInfo(uint32_t channels, uint32_t startOffset, uint32_t playLength, uint32_t sampleCount,
                        uint32_t fadeIn, uint32_t fadeOut);
// The data of a kind-1 track info chunk.
void buildTrackInfoChunk(const TrackInfo& info, std::vector<uint8_t>* chunk);
