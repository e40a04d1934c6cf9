// Byte layout of album files (.jov), shared by the reader and the writer.
// All integers are little-endian; offsets count from the file's first byte.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/little_endian.h"

enum {
    ALBUM_MAGIC_LENGTH = 10,
    ALBUM_VERSION = 3,                // written, and the highest read
    ALBUM_HEADER_SIZE = 40,
    ALBUM_CHUNK_HEADER_SIZE = 24,
    ALBUM_ENTRY_SIZE = 24,            // directory entry, version 3
    ALBUM_OLD_ENTRY_SIZE = 12,        // directory entry, versions 0 to 2
    ALBUM_LINK_SIZE = 8,
    ALBUM_STREAM_HEADER_SIZE = 26,    // stream chunk kinds 1 and 2
    ALBUM_OLD_STREAM_HEADER_SIZE = 20,  // stream chunk kind 0
    TRACK_INFO_SIZE = 66,
    ALBUM_TRACK_INFO_CHUNK_SIZE = 70,   // kind 1: u32 0, then the record
    ALBUM_OLD_TRACK_INFO_SIZE = 50,     // kind 0
    ALBUM_SAMPLES_PER_FRAME = 1152,
    ALBUM_GAIN_ONE = 4096,            // gains carry 12 fraction bits
    ALBUM_INDEX_STEP = 64,            // frames per coarse offset of a frame index
};

// Track numbers: 0 to 64999 are ordinary tracks, the rest album-wide.
enum {
    ALBUM_FIRST_WIDE_TRACK = 65000,
    ALBUM_TRACK_SHARED = 65533,       // serves every ordinary track lacking its own link
    ALBUM_TRACK_ALBUM = 65534,
    ALBUM_TRACK_DIRECTORY = 65535,
};

enum {
    ALBUM_KEY_DIRECTORY = 1,
    ALBUM_KEY_ALBUM_TITLE = 3,
    ALBUM_KEY_TRACK_TITLE = 4,
    ALBUM_KEY_SHARED_NAME = 5,
    ALBUM_KEY_SHARED_YEAR = 6,
    ALBUM_KEY_STREAM = 7,
    ALBUM_KEY_TRACK_INFO = 8,
};

enum {
    FRAME_SIZE_CONSTANT = 2,
    FRAME_SIZE_VARIABLE = 3,
};

// File header fields, version 3; versions 0 to 2 keep size, directory offset and
// directory size at 12, 16 and 20.
enum {
    HEADER_AT_VERSION = 10,
    HEADER_AT_RESERVED = 12,
    HEADER_AT_FILE_SIZE = 14,
    HEADER_AT_DIRECTORY_OFFSET = 18,
    HEADER_AT_DIRECTORY_SIZE = 22,
    HEADER_AT_RESERVED2 = 26,
    OLD_HEADER_AT_FILE_SIZE = 12,
    OLD_HEADER_AT_DIRECTORY_OFFSET = 16,
    OLD_HEADER_AT_DIRECTORY_SIZE = 20,
};

extern const char albumMagic[ALBUM_MAGIC_LENGTH + 1];     // "Jov^Media!", the one written
extern const char albumOldMagic[ALBUM_MAGIC_LENGTH + 1];  // "Jov^Audio!", read alike
extern const char chunkTag[6];                            // "Jov!C"

// The stream header of a key-7 chunk, whatever its kind. Kind 0 packs the channels
// and the sample rate into its first word and implies the sync bits of the MPEG word.
struct StreamHeader {
    uint32_t channels;
    uint32_t sampleRate;
    uint32_t sampleCount;
    uint32_t frameSizeMode;
    uint32_t headerWord;
    uint32_t lastFrame;   // index of the last frame: the stream holds lastFrame + 1
};

// The playback record of a key-8 chunk.
struct TrackInfo {
    uint32_t playLength;   // samples played, counted from the start offset
    uint32_t unread4;
    uint32_t startOffset;  // stream position at which the track begins
    uint32_t unread12;
    uint32_t unread16;
    uint32_t unread20;
    uint32_t fadeIn;
    uint32_t fadeOut;      // the last this-many samples of the play length fade out
    uint32_t unread32;
    uint32_t unread36;
    uint32_t unread40;
    uint16_t gain;         // 4096 = 1.0
    uint16_t gain2;        // replaces gain when not 0
    uint8_t channels;
    uint32_t sampleRate;
    uint32_t sampleCount;
};


// Bytes of the stream header for a stream chunk kind (0, 1 or 2); 0 for others.
uint32_t streamHeaderSize(uint32_t kind);
// Reads a stream header of the given kind from its bytes (streamHeaderSize(kind) of them).
void decodeStreamHeader(const uint8_t* bytes, uint32_t kind, StreamHeader* header);
// Writes the 26-byte header of kinds 1 and 2.
void encodeStreamHeader(const StreamHeader* header, uint8_t* bytes);

// Reads the 66-byte record of a kind-1 chunk (the bytes after its leading u32).
void decodeTrackInfo(const uint8_t* bytes, TrackInfo* info);
// Reads the 50-byte record of a kind-0 chunk; channels, rate and sample count come
// from the first two words of the same track's stream header.
void decodeOldTrackInfo(const uint8_t* bytes, const uint8_t* streamHeader, TrackInfo* info);
void encodeTrackInfo(const TrackInfo* info, uint8_t* bytes);

// Standard MPEG-1 Layer III frame length without padding for a bitrate index (1-14)
// and a sampling-frequency row (0 44100, 1 48000, 2 32000); 0 for anything else.
uint32_t standardFrameLength(uint32_t bitrateIndex, uint32_t frequencyRow);

// Size of a variable-size stream's frame index for F frames: coarse offsets, then nibbles.
inline uint64_t frameIndexSize(uint64_t frames) {
    return 4 * (frames / ALBUM_INDEX_STEP) + (frames + 1) / 2;
}
