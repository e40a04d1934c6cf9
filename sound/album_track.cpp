// Opening tracks and supplying their PCM.
#include "sound/album_track.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Opens a track's stream and turns its frames into interleaved two-channel PCM, as 16-bit or float
// samples. openTrack finds the stream chunk, creates the decoder and loads the playback record and
// frame index when needed. supply then maps a position to a frame, seeks if that frame doesn't
// follow the last one, and decodes onward. currentFrame, readOffset and the decoder must move
// together, because sequential calls resume from them without seeking.
uint32_t nibbleOf(const AlbumTrack* track, uint64_t i) {
    uint8_t byte = track->nibbles[i / 2];
    return (i & 1) ? (byte & 15u) : (byte >> 4);
}

uint32_t variableFrameSize(const AlbumTrack* track, uint64_t i) {
    // Nibble 9 in row 0 gives 417 - 2 = 415 bytes. readFrameIndex admits only nibbles 1 to 14,
    // since a length of 0 minus 2 would wrap to a huge size.
    return standardFrameLength(nibbleOf(track, i), track->frequencyRow) - 2;
}

int readTrackInfo(AlbumTrack* t, const uint8_t* streamHeader) {
    int32_t chunk = findChunk(t->album, t->track, ALBUM_KEY_TRACK_INFO);
    if (chunk < 0) return 1;
    uint8_t kind = t->album->chunks[chunk].kind;
    uint8_t bytes[TRACK_INFO_SIZE];
    if (kind == 1) {
        if (readChunk(t->album, chunk, 4, TRACK_INFO_SIZE, bytes, t->source)) return 1;
        decodeTrackInfo(bytes, &t->info);
    } else if (kind == 0) {
        // decodeOldTrackInfo looks past the 50 bytes read here, so the tail has to be defined.
        memset(bytes, 0, sizeof bytes);
        if (readChunk(t->album, chunk, 0, ALBUM_OLD_TRACK_INFO_SIZE, bytes, t->source)) return 1;
        decodeOldTrackInfo(bytes, streamHeader, &t->info);
    } else {
        return 1;
    }
    t->hasInfo = 1;
    if (t->flags & TRACK_APPLY_GAIN) {
        // gain2 wins when it is not 0: gain 4096 with gain2 6144 plays at 6144 / 4096 = 1.5. When
        // both are 0 the flag is dropped, so the track plays at 1.0 instead of silent.
        uint16_t gain = t->info.gain2 ? t->info.gain2 : t->info.gain;
        if (gain) t->gain = (float)gain / ALBUM_GAIN_ONE;
        else t->flags &= ~(uint32_t)TRACK_APPLY_GAIN;
    }
    return 0;
}

int readFrameIndex(AlbumTrack* t, uint32_t headerSize, const StreamHeader& header) {
    uint64_t indexSize = frameIndexSize(t->frameCount);
    const AlbumChunk& chunk = t->album->chunks[t->streamChunk];
    if (headerSize + indexSize > chunk.dataSize) return 1;
    // The directory may claim more than the file or block holds: a corrupt frame count
    // must not make us allocate an index that could never be read.
    if (chunk.onFile && (uint64_t)chunk.dataOffset + headerSize + indexSize > (uint64_t)sourceLength(t->source))
        return 1;
    uint32_t size = (uint32_t)indexSize;
    // An album in memory lends its own bytes; otherwise the track keeps a copy in indexBlock. Only
    // that copy is freed by closeTrack, which also cleans up when this function fails.
    const uint8_t* index = chunkBytesInPlace(t->album, t->streamChunk, headerSize, size);
    if (!index) {
        t->indexBlock = (uint8_t*)malloc(size ? size : 1);
        if (!t->indexBlock || readChunk(t->album, t->streamChunk, headerSize, size, t->indexBlock, t->source))
            return 1;
        index = t->indexBlock;
    }
    t->coarseOffsets = index;
    // For 130 frames the index is 2 coarse offsets (8 bytes) and 65 bytes of nibbles, 73 in all.
    // Even frames use the high nibble. After a 26-byte header, frame 0 then starts at byte 99.
    t->nibbles = index + 4 * (t->frameCount / ALBUM_INDEX_STEP);
    t->firstFrameOffset = headerSize + size;
    // A frame of bitrate index 0 or 15 has no length: such a stream can't be walked.
    for (uint64_t i = 0; i <= header.lastFrame; ++i) {
        uint32_t nibble = nibbleOf(t, i);
        if (nibble < 1 || nibble > 14) return 1;
    }
    return 0;
}

int openStream(AlbumTrack* t) {
    int32_t chunk = findChunk(t->album, t->track, ALBUM_KEY_STREAM);
    if (chunk < 0) return 1;
    t->streamChunk = (uint32_t)chunk;
    uint8_t kind = t->album->chunks[chunk].kind;
    uint32_t headerSize = streamHeaderSize(kind);
    if (!headerSize) return 1;
    uint8_t bytes[ALBUM_STREAM_HEADER_SIZE];
    if (readChunk(t->album, chunk, 0, headerSize, bytes, t->source)) return 1;
    StreamHeader header;
    decodeStreamHeader(bytes, kind, &header);
    if (header.frameSizeMode != FRAME_SIZE_CONSTANT && header.frameSizeMode != FRAME_SIZE_VARIABLE) return 1;
    t->frameSizeMode = (uint16_t)header.frameSizeMode;
    int variable = header.frameSizeMode == FRAME_SIZE_VARIABLE;
    if (!layer3::parseHeader(header.headerWord, &t->streamInfo, variable)) return 1;
    // Bits 10 and 11 of an MPEG audio header select the sampling frequency, and so the row for
    // standardFrameLength.
    t->frequencyRow = (header.headerWord >> 10) & 3;
    t->firstFrameOffset = headerSize;
    // Widened before adding, so that a lastFrame of 0xFFFFFFFF gives 4294967296 frames and not 0.
    t->frameCount = (uint64_t)header.lastFrame + 1;
    t->decoder = layer3::create(&t->streamInfo);
    if (!t->decoder) return 1;
    // The stream header bytes go along because a kind-0 record takes its channels, rate and sample
    // count from them. With either flag set, a missing record fails the open.
    if ((t->flags & (TRACK_USE_INFO | TRACK_APPLY_GAIN)) && readTrackInfo(t, bytes)) return 1;
    if (variable && readFrameIndex(t, headerSize, header)) return 1;
    return 0;
}

// Reads frame i into the decoder and decodes it. A frame the stream does not hold
// leaves silence and the decoder untouched.
void decodeNext(AlbumTrack* t, uint64_t i) {
    uint32_t size = t->streamInfo.frameSize;
    if (i < t->frameCount && t->frameSizeMode == FRAME_SIZE_VARIABLE) size = variableFrameSize(t, i);
    int ok = i < t->frameCount && t->readOffset <= 0xFFFFFFFFu;
    if (ok) {
        t->streamInfo.frameSize = size;
        ok = readChunk(t->album, t->streamChunk, (uint32_t)t->readOffset, size, t->decoder->input, t->source) == 0;
    }
    // The offset advances even when the frame couldn't be read, so later frames are still looked
    // for at their own places.
    t->readOffset += size;
    if (ok) layer3::decodeFrame(t->decoder);
    else memset(t->decoder->pcm, 0, sizeof(float) * 2 * ALBUM_SAMPLES_PER_FRAME);
    t->currentFrame = (int32_t)i;
}

// q counts from the start of playback, not of the stream. With fadeIn 1000, q = 250 scales by
// 0.25. With playLength 10000 and fadeOut 2000 the fade starts at 8000, and q = 9000 scales by
// 0.5. The start is signed because a fade longer than the play length begins below 0; the track
// then opens partly faded.
float faded(const AlbumTrack* t, float value, uint64_t q) {
    const TrackInfo& info = t->info;
    if (q < info.fadeIn) value = (float)(value * ((long double)q / (float)info.fadeIn));
    int64_t fadeStart = (int64_t)info.playLength - info.fadeOut;
    if (info.fadeOut && (int64_t)q >= fadeStart && q < info.playLength)
        value = (float)(value * (1.0L - (long double)((int64_t)q - fadeStart) / (float)info.fadeOut));
    return value;
}

// Limits are tested before converting, so loud samples stick at the ends of the range instead of
// wrapping.
int16_t toSample16(float value) {
    if (value >= 32767.0f) return 32767;
    if (value <= -32768.0f) return -32768;
    return (int16_t)lrintf(value);
}

}  // namespace

void buildDecoderTables() {
    static int built = 0;
    if (built) return;
    layer3::initTables();
    built = 1;
}

uint64_t frameOffset(const AlbumTrack* track, uint64_t i) {
    uint64_t block = i / ALBUM_INDEX_STEP;
    // Entry block - 1 holds the offset of frame 64 * block; frames 0 to 63 need none, as they
    // count from 0. Frame 130 reads entry 1 for frame 128, then adds the sizes of 128 and 129.
    uint64_t offset = block ? readLe32(track->coarseOffsets + 4 * (block - 1)) : 0;
    for (uint64_t j = block * ALBUM_INDEX_STEP; j < i; ++j) offset += variableFrameSize(track, j);
    return offset;
}

AlbumTrack* openTrack(const Album* album, uint16_t track, uint32_t flags) {
    buildDecoderTables();
    AlbumTrack* t = (AlbumTrack*)calloc(1, sizeof(AlbumTrack));
    if (!t) return nullptr;
    t->album = album;
    t->track = track;
    t->flags = flags;
    t->gain = 1.0f;
    // No frame is decoded yet. supply wants frame 1 or later, so its first call always takes the
    // seek path.
    t->currentFrame = -1;
    t->source = openSource(album);
    if (!t->source || openStream(t)) {
        closeTrack(t);
        return nullptr;
    }
    return t;
}

// Positions and counts are in samples per channel, so destination must hold 2 * count values.
// Frames that can't be read become silence; the result is always 0.
int supply(AlbumTrack* t, void* destination, uint32_t position, uint32_t count) {
    const uint32_t perFrame = ALBUM_SAMPLES_PER_FRAME;
    int useInfo = (t->flags & TRACK_USE_INFO) != 0;
    uint64_t s = (uint64_t)position + (useInfo ? t->info.startOffset : 0);
    uint32_t o = (uint32_t)(s % perFrame);
    // Samples are taken from the decode of the frame after the one they are counted in. Position
    // 3000 with no start offset gives o = 696 and e = 3: 456 samples come from frame 3, and the
    // rest from frame 4 onward.
    uint64_t e = s / perFrame + 1;
    uint64_t i = e;
    if ((int64_t)e != t->currentFrame && (int64_t)e != (int64_t)t->currentFrame + 1) {
        uint64_t p = t->streamInfo.prerollFrames;
        // After a jump, decoding starts prerollFrames early, or at frame 0, to feed the decoder;
        // the output of those frames is dropped by the i < e test below.
        i = e > p ? e - p : 0;
        t->readOffset = t->firstFrameOffset +
                        (t->frameSizeMode == FRAME_SIZE_VARIABLE ? frameOffset(t, i < t->frameCount ? i : t->frameCount)
                                                                 : i * t->streamInfo.frameSize);
        layer3::reset(t->decoder);
        // Matches no frame number, so the loop has to decode frame i anew.
        t->currentFrame = -2;
    }

    int16_t* out16 = (int16_t*)destination;
    float* outFloat = (float*)destination;
    int floatOutput = (t->flags & TRACK_FLOAT_OUTPUT) != 0;
    float g = (t->flags & TRACK_APPLY_GAIN) ? t->gain : 1.0f;
    uint64_t q = position;
    for (; count; ++i) {
        // When the last call ended inside this frame, its PCM is still in the decoder and is used
        // again without decoding.
        if ((int64_t)i != t->currentFrame) decodeNext(t, i);
        if (i < e) continue;
        uint32_t n = perFrame - o < count ? perFrame - o : count;
        const float* pcm = t->decoder->pcm + 2 * o;
        for (uint32_t k = 0; k < 2 * n; ++k) {
            float v = pcm[k];
            // k / 2 gives both channels of a sample the same fade position. Gain follows the fade,
            // and the limit to 16 bits comes last, so it also catches a gain above 1.0.
            if (useInfo) v = faded(t, v, q + k / 2);
            v = v * g;
            if (floatOutput) *outFloat++ = v;
            else *out16++ = toSample16(v);
        }
        q += n;
        count -= n;
        o = 0;
    }
    return 0;
}

// Accepts a track whose opening failed partway, since unset pointers are null. coarseOffsets and
// nibbles aren't freed: they point into indexBlock or the album's memory.
void closeTrack(AlbumTrack* track) {
    if (!track) return;
    if (track->decoder) layer3::destroy(track->decoder);
    free(track->indexBlock);
    closeSource(track->source);
    free(track);
}
