// One opened track of an album: finds its stream, feeds its compacted frames to a
// Layer III decoder and supplies PCM for any stretch of the track.
#pragma once
#include <stdint.h>

#include "layer3/layer3_decoder.h"
#include "sound/album.h"

enum {
    TRACK_FLOAT_OUTPUT = 1,  // 32-bit float pairs instead of 16-bit
    TRACK_USE_INFO = 2,      // apply the track info's start offset and fades
    TRACK_APPLY_GAIN = 4,    // apply the track info's gain
};

struct AlbumTrack {
    const Album* album;          // not owned; outlives the track
    AlbumSource* source;         // the track's own reader on the album's bytes
    uint64_t readOffset;         // within the stream chunk's data: the next frame to read
    uint16_t frameSizeMode;      // FRAME_SIZE_CONSTANT or FRAME_SIZE_VARIABLE
    uint32_t flags;              // TRACK_APPLY_GAIN cleared when the info has no gain
    uint16_t track;
    int32_t currentFrame;        // frame whose output the decoder holds; -1 none yet, -2 after a jump
    uint32_t streamChunk;
    int hasInfo;
    TrackInfo info;
    float gain;
    Layer3Decoder* decoder;      // owned
    StreamInfo streamInfo;       // the decoder keeps its address: the track never moves
    uint32_t firstFrameOffset;   // stream header plus frame index
    uint64_t frameCount;         // frames stored in the stream
    const uint8_t* coarseOffsets;  // variable size: u32 offsets of frames 64, 128, ...
    const uint8_t* nibbles;        // variable size: one bitrate index per frame
    uint32_t frequencyRow;       // bits 10-11 of the MPEG header word
    uint8_t* indexBlock;         // owned copy of the frame index, null when in place
};

// Builds the decoder tables unless this process has done so. The sound player calls
// it at start-up; openTrack does at the latest. Not for two threads at once.
void buildDecoderTables();

// Opens a track for decoding, or null (nothing left allocated) when it has no
// playable stream, or lacks the track info that the flags ask for. A variable-size
// stream with a bitrate index of 0 or 15 is refused.
AlbumTrack* openTrack(const Album* album, uint16_t track, uint32_t flags);
// Writes count samples from position (counted from the track's start) to destination
// as interleaved pairs, 16-bit or float. Frames the stream does not hold give silence.
// Always 0.
int supply(AlbumTrack* track, void* destination, uint32_t position, uint32_t count);
void closeTrack(AlbumTrack* track);

// Offset of frame i of a variable-size stream from the stream's first frame.
uint64_t frameOffset(const AlbumTrack* track, uint64_t i);
