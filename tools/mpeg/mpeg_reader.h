// Reader of ordinary MPEG audio files: skips ID3v2, ID3v1 and APE tags, finds the
// frames, recognises a Xing/Info frame with its LAME tag, and turns each MPEG-1
// Layer III frame into the compacted form the decoder takes (flags byte, body,
// unused rest). Refuses what one compacted stream cannot hold.
#pragma once
#include <stdint.h>

struct MpegFrame {
    uint32_t offset;        // of the frame's 4-byte header in the file data
    uint32_t length;        // standard frame length in bytes, header included
    uint32_t headerWord;
    uint8_t bitrateIndex;   // 1-14
    uint8_t padding;        // 0/1
    uint8_t crc;            // 1 when protected by a CRC
    uint8_t modeExtension;  // 0-3
    uint32_t compactSize;   // bytes of the compacted frame (flags byte included)
};

struct MpegStream {
    const uint8_t* data;        // the whole file, not owned
    uint32_t size;
    uint32_t headerWord;        // header word of the first audio frame: the stream's header word
    uint32_t channels;          // 1 or 2
    int variableBitrate;        // 1 when the audio frames differ in bitrate
    uint32_t frameCount;        // audio frames, the Xing/Info frame not counted
    MpegFrame* frames;          // owned
    int hasInfoFrame;           // a Xing/Info frame came first and is not among frames
    int hasLameTag;             // the Info frame carries a LAME tag
    uint32_t encoderDelay;      // from the LAME tag, else 0
    uint32_t encoderPadding;    // from the LAME tag, else 0
    char error[256];            // why the file was refused
};

// Reads the file into a malloc'ed block (*data, *size). 0 on success, 1 with a message.
int loadMpegFile(const char* path, uint8_t** data, uint32_t* size, char* error, uint32_t errorSize);
// Finds the frames of data (kept by address). 0 on success; 1 with stream->error set
// and nothing left allocated.
int readMpegStream(const uint8_t* data, uint32_t size, MpegStream* stream);
void freeMpegStream(MpegStream* stream);
// Writes frame `index` in compacted form: exactly frames[index].compactSize bytes.
// Answers the size written, or 0 when index is out of range or out is too small.
uint32_t compactFrame(const MpegStream* stream, uint32_t index, uint8_t* out, uint32_t capacity);
