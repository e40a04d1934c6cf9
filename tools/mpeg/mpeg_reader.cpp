/*
 * Turns an MPEG audio file held in memory into a table of its Layer III frames and repacks single
 * frames on request. readMpegStream narrows the data to the span between leading and trailing
 * tags, lets findFrame settle where the audio starts, then walks from header to header while the
 * fixed header fields stay the same. The table holds offsets into the caller's data, so that block
 * must outlive the last compactFrame call; freeMpegStream releases the table alone.
 */
#include "tools/mpeg/mpeg_reader.h"
#include "common/little_endian.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// In kbit/s, by the header's 4-bit bitrate index. Index 0 is free format and 15 has no entry, so a
// word must pass plausibleHeader before it is looked up here.
const uint32_t layer3Bitrates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void fail(MpegStream* s, const char* text) { snprintf(s->error, sizeof s->error, "%s", text); }

// The fields of a word that a stream keeps for all its frames: version, layer,
// sampling rate.
uint32_t fixedFields(uint32_t word) { return word & 0x001E0C00u; }

// 1 when the word looks like any MPEG audio frame header.
int plausibleHeader(uint32_t word) {
    // Eleven sync bits, not twelve, so that MPEG-2.5 headers pass too and refusal can name them.
    if ((word >> 21) != 0x7FF) return 0;
    if (((word >> 19) & 3) == 1 || ((word >> 17) & 3) == 0) return 0;
    if (((word >> 12) & 15) == 15 || ((word >> 10) & 3) == 3) return 0;
    return 1;
}

// Length of an MPEG-1 Layer III frame at 44100 Hz, header included.
uint32_t frameLength(uint32_t word) {
    // Index 9 is 128 kbit/s: 144000 * 128 / 44100 = 417 after truncation, 418 with the padding bit
    // set.
    return 144000 * layer3Bitrates[(word >> 12) & 15] / 44100 + ((word >> 9) & 1);
}

uint32_t skipId3v2(const uint8_t* data, uint32_t size, uint32_t pos) {
    while (size - pos >= 10 && !memcmp(data + pos, "ID3", 3) && data[pos + 3] != 0xFF) {
        const uint8_t* p = data + pos + 6;
        if ((p[0] | p[1] | p[2] | p[3]) & 0x80) break;
        // Four 7-bit groups: bytes 0, 0, 2, 1 make 2 * 128 + 1 = 257, and the 10-byte tag header
        // brings the length to 267.
        uint32_t length = 10 + ((uint32_t)p[0] << 21 | (uint32_t)p[1] << 14 | (uint32_t)p[2] << 7 | p[3]);
        if (data[pos + 5] & 0x10) length += 10;  // footer
        if (length > size - pos) return size;
        pos += length;
    }
    return pos;
}

uint32_t trimEndTags(const uint8_t* data, uint32_t begin, uint32_t end) {
    // ID3v1 fills the last 128 bytes, behind an APE tag if there is one, so it must go first to
    // bring the APE footer to the end.
    if (end - begin >= 128 && !memcmp(data + end - 128, "TAG", 3)) end -= 128;
    if (end - begin >= 32 && !memcmp(data + end - 32, "APETAGEX", 8)) {
        // The stored size covers the items and this footer but not the optional header.
        uint32_t length = readLe32(data + end - 32 + 12);
        if (readLe32(data + end - 32 + 20) & 0x80000000u) length += 32;  // header too
        if (length <= end - begin) end -= length;
    }
    return end;
}

// Explains why a plausible header cannot be one of our streams, or null.
const char* refusal(uint32_t word) {
    if (((word >> 19) & 3) != 3) return "MPEG-2 or MPEG-2.5 audio: only MPEG-1 Layer III can be stored";
    if (((word >> 17) & 3) != 1) return "Layer I or II audio: only MPEG-1 Layer III can be stored";
    if (((word >> 10) & 3) == 1) return "sampling rate 48000 Hz: only 44100 Hz can be stored";
    if (((word >> 10) & 3) == 2) return "sampling rate 32000 Hz: only 44100 Hz can be stored";
    if (((word >> 12) & 15) == 0) return "free-format bitrate: cannot be stored";
    return nullptr;
}

// Finds the first frame at or after pos whose successor (or the end) confirms it.
uint32_t findFrame(const uint8_t* data, uint32_t pos, uint32_t end, uint32_t* word) {
    // The unsigned end - pos needs pos <= end on entry. The resync call passes pos + 1 only while
    // 4 bytes remain.
    for (; end - pos >= 4; ++pos) {
        if (data[pos] != 0xFF) continue;
        uint32_t w = bigEndian32(data + pos);
        if (!plausibleHeader(w)) continue;
        if (refusal(w)) {  // another kind of stream: report it rather than search on
            *word = w;
            return pos;
        }
        uint32_t next = pos + frameLength(w);
        // Sync bits can turn up by chance in other data, hence the second header with equal fixed
        // fields. A frame that ends exactly at end needs no successor.
        if (next == end || (next <= end && end - next >= 4 && plausibleHeader(bigEndian32(data + next)) &&
                            fixedFields(bigEndian32(data + next)) == fixedFields(w))) {
            *word = w;
            return pos;
        }
    }
    return end;
}

void readInfoFrame(MpegStream* s, const MpegFrame& f) {
    const uint8_t* frameEnd = s->data + f.offset + f.length;
    const uint8_t* p = nullptr;
    // LAME writes the tag right after the side information even in a frame with a
    // CRC; look there and after the CRC word.
    for (int crcWord = 0; crcWord <= (f.crc ? 2 : 0) && !p; crcWord += 2) {
        // The side information of MPEG-1 Layer III takes 32 bytes for two channels and 17 for one.
        const uint8_t* at = s->data + f.offset + 4 + crcWord + (s->channels == 2 ? 32 : 17);
        if (frameEnd - at >= 8 && (!memcmp(at, "Xing", 4) || !memcmp(at, "Info", 4))) p = at;
    }
    if (!p) return;
    s->hasInfoFrame = 1;
    uint32_t flags = bigEndian32(p + 4);
    // Each flag announces an optional field, and the LAME tag follows those present: with all four
    // set it starts 120 bytes after p.
    const uint8_t* lame = p + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                          ((flags & 8) ? 4 : 0);
    if (frameEnd - lame < 24) return;
    if (memcmp(lame, "LAME", 4) && memcmp(lame, "Lavc", 4) && memcmp(lame, "Lavf", 4) && memcmp(lame, "L3.9", 4))
        return;
    s->hasLameTag = 1;
    // Two 12-bit numbers share three bytes: 24 06 40 in hex give a delay of 0x240 = 576 and a
    // padding of 0x640 = 1600.
    s->encoderDelay = (uint32_t)lame[21] << 4 | lame[22] >> 4;
    s->encoderPadding = (uint32_t)(lame[22] & 15) << 8 | lame[23];
}

}  // namespace

int loadMpegFile(const char* path, uint8_t** data, uint32_t* size, char* error, uint32_t errorSize) {
    *data = nullptr;
    *size = 0;
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(error, errorSize, "cannot read the file: %s", strerror(errno));
        return 1;
    }
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length < 0 || length > 0x7FFFFFFFL || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        snprintf(error, errorSize, "cannot read the file");
        return 1;
    }
    // malloc(0) may answer null, which would read as out of memory; an empty file loads with size
    // 0.
    uint8_t* block = (uint8_t*)malloc(length ? (size_t)length : 1);
    if (!block || fread(block, 1, (size_t)length, f) != (size_t)length) {
        free(block);
        fclose(f);
        snprintf(error, errorSize, block ? "cannot read the file" : "out of memory");
        return 1;
    }
    fclose(f);
    *data = block;
    *size = (uint32_t)length;
    return 0;
}

int readMpegStream(const uint8_t* data, uint32_t size, MpegStream* s) {
    // Clears without freeing: a stream that still owns a table must go through freeMpegStream
    // first.
    memset(s, 0, sizeof *s);
    s->data = data;
    s->size = size;
    uint32_t begin = skipId3v2(data, size, 0);
    uint32_t end = trimEndTags(data, begin, size);

    uint32_t word = 0;
    uint32_t pos = findFrame(data, begin, end, &word);
    if (pos >= end) {
        fail(s, "no MPEG audio frames found");
        return 1;
    }
    if (const char* why = refusal(word)) {
        fail(s, why);
        return 1;
    }
    uint32_t fixed = fixedFields(word);
    uint32_t mode = (word >> 6) & 3;
    s->channels = mode == 3 ? 1 : 2;

    uint32_t capacity = (end - pos) / 100 + 2;  // the shortest frame has 104 bytes
    s->frames = (MpegFrame*)malloc(capacity * sizeof(MpegFrame));
    if (!s->frames) {
        fail(s, "out of memory");
        return 1;
    }
    uint32_t count = 0;
    while (end - pos >= 4) {
        uint32_t w = bigEndian32(data + pos);
        if (!plausibleHeader(w) || fixedFields(w) != fixed) {
            uint32_t found = 0;
            // Lost sync: search on from the next byte. Frames gathered so far are kept if nothing
            // more is found.
            pos = findFrame(data, pos + 1, end, &found);
            if (pos >= end) break;
            if (fixedFields(found) != fixed) {  // a different stream follows: stop at it
                break;
            }
            // The found header goes through the checks below like any other; a free-format one
            // with the same fixed fields is refused there.
            continue;
        }
        if (((w >> 12) & 15) == 0) {
            freeMpegStream(s);
            fail(s, "free-format bitrate: cannot be stored");
            return 1;
        }
        // Compares the mode itself, not the channel count, so a change from stereo to joint stereo
        // is refused too: the flags byte of compactFrame does not carry the mode.
        if (((w >> 6) & 3) != mode) {
            freeMpegStream(s);
            snprintf(s->error, sizeof s->error,
                     "the channel mode changes at frame %u: one stream keeps one channel mode", count);
            return 1;
        }
        uint32_t length = frameLength(w);
        if (length > end - pos) break;  // a cut-off last frame
        if (count == capacity) break;
        MpegFrame& f = s->frames[count++];
        f.offset = pos;
        f.length = length;
        f.headerWord = w;
        f.bitrateIndex = (uint8_t)((w >> 12) & 15);
        f.padding = (uint8_t)((w >> 9) & 1);
        f.crc = (uint8_t)!((w >> 16) & 1);
        f.modeExtension = (uint8_t)((w >> 4) & 3);
        // Depends on the bitrate alone, yet fits the largest body. At 128 kbit/s that is 417 - 2 =
        // 415: a padded frame of 418 bytes without CRC leaves 414 after its header, plus the flags
        // byte.
        f.compactSize = 144000 * layer3Bitrates[f.bitrateIndex] / 44100 - 2;
        pos += length;
    }
    if (count > 0) {
        readInfoFrame(s, s->frames[0]);
        // Dropped before the header word and the bitrates are compared, so that its own bitrate
        // cannot mark the stream as variable.
        if (s->hasInfoFrame) {
            --count;
            memmove(s->frames, s->frames + 1, count * sizeof(MpegFrame));
        }
    }
    if (count == 0) {
        freeMpegStream(s);
        fail(s, "no MPEG audio frames found");
        return 1;
    }
    s->frameCount = count;
    s->headerWord = s->frames[0].headerWord;
    for (uint32_t i = 1; i < count; ++i)
        if (s->frames[i].bitrateIndex != s->frames[0].bitrateIndex) s->variableBitrate = 1;
    return 0;
}

void freeMpegStream(MpegStream* s) {
    free(s->frames);
    s->frames = nullptr;
    s->frameCount = 0;
}

uint32_t compactFrame(const MpegStream* s, uint32_t index, uint8_t* out, uint32_t capacity) {
    if (index >= s->frameCount) return 0;
    const MpegFrame& f = s->frames[index];
    if (capacity < f.compactSize) return 0;
    uint32_t skip = 4 + (f.crc ? 2 : 0);
    uint32_t body = f.length - skip;
    // Bits 0-1 mode extension, 2 padding, 3 CRC, 4-7 bitrate index, zero in a constant-bitrate
    // stream. Extension 2 with padding at index 9 in a variable stream gives 0x96.
    out[0] = (uint8_t)(f.modeExtension | f.padding << 2 | f.crc << 3 |
                       (s->variableBitrate ? f.bitrateIndex << 4 : 0));
    memcpy(out + 1, s->data + f.offset + skip, body);
    // One to three bytes remain when the frame is unpadded or loses its CRC word, none for a
    // padded frame without CRC.
    memset(out + 1 + body, 0, f.compactSize - 1 - body);
    return f.compactSize;
}
