// MP3 file to album track.
#include "tools/album/album_from_mp3.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "tools/album/album_stream.h"
#include "tools/album/album_writer.h"
#include "tools/mpeg/mpeg_reader.h"

namespace {

// The Xing/Info frame stands right before the first audio frame; the MPEG reader
// keeps only its tag, so find it again from the header that ends there.
int findInfoFrame(const MpegStream& s, MpegFrame* info) {
    // Reads frame 0, so the stream must not be empty; addMp3Track rejects that case before
    // compactStream gets here.
    uint32_t next = s.frames[0].offset;
    for (uint32_t b = 1; b <= 14; ++b) {
        for (uint32_t padding = 0; padding <= 1; ++padding) {
            uint32_t length = standardFrameLength(b, 0) + padding;
            // A longer candidate would start before the file data, and the unsigned next - length
            // would wrap.
            if (length > next) continue;
            const uint8_t* p = s.data + next - length;
            uint32_t word = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
            // Sync, the stream's version, layer and rate, and this very length.
            if ((word & 0xFFE00000u) != 0xFFE00000u || (word & 0x001E0C00u) != (s.headerWord & 0x001E0C00u) ||
                ((word >> 12) & 15) != b || ((word >> 9) & 1) != padding)
                continue;
            info->offset = next - length;
            info->length = length;
            info->headerWord = word;
            info->bitrateIndex = (uint8_t)b;
            info->padding = (uint8_t)padding;
            info->crc = (uint8_t)!((word >> 16) & 1);
            info->modeExtension = (uint8_t)((word >> 4) & 3);
            // Padding is left out: a 418-byte padded frame and its 417-byte unpadded form both
            // compact to 415 bytes, the size buildStreamChunk demands.
            info->compactSize = standardFrameLength(b, 0) - 2;
            return 1;
        }
    }
    // Here 0 means not found, and compactStream falls back to a silent frame.
    return 0;
}

// Grows all three arrays together, because buildStreamChunk matches sizes and bitrate indices by
// position. The address is taken after the resize, which may move the buffer.
void appendFrame(CompactedFrames* frames, const MpegStream& stream, uint32_t index) {
    const MpegFrame& frame = stream.frames[index];
    size_t at = frames->bytes.size();
    frames->bytes.resize(at + frame.compactSize);
    compactFrame(&stream, index, &frames->bytes[at], frame.compactSize);
    frames->sizes.push_back(frame.compactSize);
    frames->bitrateIndices.push_back(frame.bitrateIndex);
}

// The stream's frames, compacted, behind frame 0, whose output is never delivered:
// the Xing/Info frame itself (it decodes to silence), or a silent frame that makes
// the first real frame's output the track's start.
void compactStream(const MpegStream& stream, CompactedFrames* frames) {
    MpegFrame info;
    if (stream.hasInfoFrame && findInfoFrame(stream, &info)) {
        // compactFrame picks a frame by stream and index, so the found header is wrapped as a
        // one-frame stream. Its frame pointer refers to the local info, so the copy must not
        // outlive this block.
        MpegStream alone = stream;
        alone.frames = &info;
        alone.frameCount = 1;
        appendFrame(frames, alone, 0);
    } else {
        // Taking the first real frame's bitrate keeps a constant-bitrate stream constant; a
        // different index would make buildStreamChunk choose the variable layout.
        appendSilentFrame(frames, stream.frames[0].bitrateIndex, stream.variableBitrate);
    }
    for (uint32_t i = 0; i < stream.frameCount; ++i) appendFrame(frames, stream, i);
}

// Returns nonzero on failure; the || keeps a negative chunk number from being linked.
int addChunkData(Album* album, const std::vector<uint8_t>& data, uint16_t track, uint16_t key) {
    int32_t chunk = addAlbumChunk(album, data.data(), (uint32_t)data.size(), 1, 0);
    return chunk < 0 || addAlbumLink(album, track, key, (uint32_t)chunk);
}

}  // namespace

int addMp3Track(Album* album, uint16_t track, const char* path, const Mp3TrackOptions& options, char* error,
                uint32_t errorSize) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    char reason[256];
    if (loadMpegFile(path, &data, &size, reason, sizeof reason)) {
        snprintf(error, errorSize, "%s: %s", path, reason);
        return 1;
    }
    MpegStream stream;
    if (readMpegStream(data, size, &stream)) {
        snprintf(error, errorSize, "%s: %s", path, stream.error);
        free(data);
        return 1;
    }
    int failed = 1;
    CompactedFrames frames;
    std::vector<uint8_t> streamChunk, infoChunk;
    uint64_t samples = (uint64_t)stream.frameCount * ALBUM_SAMPLES_PER_FRAME;
    uint64_t start = 0, play = samples;
    if (stream.hasLameTag) {
        // For 100 frames of 1152 samples, delay 576 and padding 1000, start is 1105 and play is
        // 115200 - 1576 = 113624. Oversized tag values can wrap play, but the checks below reject
        // them before it is used.
        start = (uint64_t)stream.encoderDelay + DECODER_DELAY;
        play = samples - stream.encoderDelay - stream.encoderPadding;
    }
    // The order of these checks matters: the fade test needs a play that has not wrapped, and the
    // 32-bit limit must hold before play is cast.
    if (!stream.frameCount) {
        snprintf(error, errorSize, "%s: no audio frames", path);
    } else if (stream.hasLameTag && (uint64_t)stream.encoderDelay + stream.encoderPadding >= samples) {
        snprintf(error, errorSize, "%s: the LAME tag's delay and padding exceed the stream", path);
    } else if (samples > 0xFFFFFFFFu) {
        snprintf(error, errorSize, "%s: too long for an album track", path);
    } else if (options.fadeIn > play || options.fadeOut > play) {
        snprintf(error, errorSize, "%s: fades longer than the track's %u samples", path, (uint32_t)play);
    } else {
        compactStream(stream, &frames);
        if (buildStreamChunk(stream.headerWord, stream.channels, (uint32_t)play, frames, &streamChunk)) {
            snprintf(error, errorSize, "%s: frames do not form one album stream", path);
        } else {
            TrackInfo info = makeTrackInfo(stream.channels, (uint32_t)start, (uint32_t)play, (uint32_t)play,
                                           options.fadeIn, options.fadeOut);
            buildTrackInfoChunk(info, &infoChunk);
            // 0 here means no title, not an error, so the link below tests options.title again.
            int32_t title = options.title ? addTextChunk(album, options.title) : 0;
            // Stops at the first failure. Nothing here takes back chunks or links already added,
            // so after a 1 the album may hold part of the track.
            if (addChunkData(album, streamChunk, track, ALBUM_KEY_STREAM) ||
                addChunkData(album, infoChunk, track, ALBUM_KEY_TRACK_INFO) || title < 0 ||
                (options.title && addAlbumLink(album, track, ALBUM_KEY_TRACK_TITLE, (uint32_t)title)))
                snprintf(error, errorSize, "%s: out of memory or title too long", path);
            else
                failed = 0;
        }
    }
    // Success and every failure after a good read meet here, once the frames have been copied out.
    freeMpegStream(&stream);
    free(data);
    return failed;
}
