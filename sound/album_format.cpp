// Stream headers, track info records and frame lengths of album files.
#include "sound/album_format.h"

// Converts between album bytes and the structs the rest of the code uses, and computes MPEG frame
// lengths. The chunk's kind picks the layout: kind 0 packs channels and rate into one word, later
// kinds give them separate fields, and both decode into the same struct. Encoding covers only the
// newer layouts. Nothing here checks buffer sizes, so callers must supply enough bytes.
const char albumMagic[ALBUM_MAGIC_LENGTH + 1] = "Jov^Media!";
const char albumOldMagic[ALBUM_MAGIC_LENGTH + 1] = "Jov^Audio!";
const char chunkTag[6] = "Jov!C";

namespace {

// Kind 0 keeps no sync word: its top 12 bits are all ones by definition.
const uint32_t kSyncBits = 0xFFF00000u;
const uint32_t kOneChannelBit = 0x80000000u;
// A first word of 0x8000AC44 means one channel at 44100 Hz: the top bit is set and the low 20 bits
// hold 0xAC44. Bits 20 to 30 are ignored.
const uint32_t kRateMask = 0x000FFFFFu;

}  // namespace

uint32_t streamHeaderSize(uint32_t kind) {
    if (kind == 0) return ALBUM_OLD_STREAM_HEADER_SIZE;
    if (kind <= 2) return ALBUM_STREAM_HEADER_SIZE;
    return 0;
}

// Any kind other than 0 is read as the 26-byte layout, so unknown kinds must be turned away first,
// as openStream does when streamHeaderSize gives 0.
void decodeStreamHeader(const uint8_t* bytes, uint32_t kind, StreamHeader* header) {
    if (kind == 0) {
        uint32_t first = readLe32(bytes);
        header->channels = (first & kOneChannelBit) ? 1 : 2;
        header->sampleRate = first & kRateMask;
        header->sampleCount = readLe32(bytes + 4);
        header->frameSizeMode = readLe16(bytes + 8);
        header->headerWord = readLe32(bytes + 10) | kSyncBits;
        header->lastFrame = readLe32(bytes + 16);
        return;
    }
    header->channels = readLe16(bytes + 4);
    header->sampleRate = readLe32(bytes + 6);
    header->sampleCount = readLe32(bytes + 10);
    header->frameSizeMode = readLe16(bytes + 14);
    header->headerWord = readLe32(bytes + 16);
    header->lastFrame = readLe32(bytes + 22);
}

// Bytes 0 to 3 and 20 to 21, which decoding skips, are written as zeros so that all 26 bytes are
// defined.
void encodeStreamHeader(const StreamHeader* header, uint8_t* bytes) {
    writeLe32(bytes, 0);
    writeLe16(bytes + 4, header->channels);
    writeLe32(bytes + 6, header->sampleRate);
    writeLe32(bytes + 10, header->sampleCount);
    writeLe16(bytes + 14, header->frameSizeMode);
    writeLe32(bytes + 16, header->headerWord);
    writeLe16(bytes + 20, 0);
    writeLe32(bytes + 22, header->lastFrame);
}

void decodeTrackInfo(const uint8_t* bytes, TrackInfo* info) {
    info->playLength = readLe32(bytes);
    info->unread4 = readLe32(bytes + 4);
    info->startOffset = readLe32(bytes + 8);
    info->unread12 = readLe32(bytes + 12);
    info->unread16 = readLe32(bytes + 16);
    info->unread20 = readLe32(bytes + 20);
    info->fadeIn = readLe32(bytes + 24);
    info->fadeOut = readLe32(bytes + 28);
    info->unread32 = readLe32(bytes + 32);
    info->unread36 = readLe32(bytes + 36);
    info->unread40 = readLe32(bytes + 40);
    info->gain = readLe16(bytes + 44);
    info->gain2 = readLe16(bytes + 46);
    info->channels = bytes[48];
    info->sampleRate = readLe32(bytes + 50);
    info->sampleCount = readLe32(bytes + 54);
}

// The buffer must be longer than the 50-byte record, because decodeTrackInfo reads through byte
// 57. readTrackInfo passes 66 bytes with a zeroed tail, and the fields read from that tail are
// replaced below.
void decodeOldTrackInfo(const uint8_t* bytes, const uint8_t* streamHeader, TrackInfo* info) {
    decodeTrackInfo(bytes, info);  // reads only the first 50 bytes' fields below
    info->gain2 = 0;
    uint32_t first = readLe32(streamHeader);
    info->channels = (first & kOneChannelBit) ? 1 : 2;
    info->sampleRate = first & kRateMask;
    info->sampleCount = readLe32(streamHeader + 4);
}

void encodeTrackInfo(const TrackInfo* info, uint8_t* bytes) {
    writeLe32(bytes, info->playLength);
    writeLe32(bytes + 4, info->unread4);
    writeLe32(bytes + 8, info->startOffset);
    writeLe32(bytes + 12, info->unread12);
    writeLe32(bytes + 16, info->unread16);
    writeLe32(bytes + 20, info->unread20);
    writeLe32(bytes + 24, info->fadeIn);
    writeLe32(bytes + 28, info->fadeOut);
    writeLe32(bytes + 32, info->unread32);
    writeLe32(bytes + 36, info->unread36);
    writeLe32(bytes + 40, info->unread40);
    writeLe16(bytes + 44, info->gain);
    writeLe16(bytes + 46, info->gain2);
    bytes[48] = info->channels;
    // Byte 49 and bytes 58 to 65 have no field in TrackInfo; zeros fill the record to its 66
    // bytes.
    bytes[49] = 0;
    writeLe32(bytes + 50, info->sampleRate);
    writeLe32(bytes + 54, info->sampleCount);
    writeLe16(bytes + 58, 0);
    writeLe16(bytes + 60, 0);
    writeLe32(bytes + 62, 0);
}

uint32_t standardFrameLength(uint32_t bitrateIndex, uint32_t frequencyRow) {
    static const uint32_t kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const uint32_t rates[3] = {44100, 48000, 32000};
    if (bitrateIndex < 1 || bitrateIndex > 14 || frequencyRow > 2) return 0;
    // 1152 samples are 144 bytes per bit of rate, times 1000 for kbps. Index 9 in row 0 gives
    // 144000 * 128 / 44100 = 417, rounded down. The largest product, 46080000, fits in 32 bits.
    return 144000u * kbps[bitrateIndex] / rates[frequencyRow];
}
