// Stream and track info chunks.
#include "tools/album/album_stream.h"

#include <string.h>

namespace {

const uint32_t kSampleRate = 44100;

// Frequency row of a header word: bits 10-11.
uint32_t frequencyRow(uint32_t headerWord) { return (headerWord >> 10) & 3; }

}  // namespace

void appendSilentFrame(CompactedFrames* frames, uint32_t bitrateIndex, int variableBitrate) {
    // The index must have a nonzero standard length, or the subtraction wraps.
    uint32_t size = standardFrameLength(bitrateIndex, 0) - 2;
    size_t at = frames->bytes.size();
    frames->bytes.resize(at + size, 0);
    // With variable bitrate the first byte carries the index in its high four bits, so index 9
    // gives 0x90.
    frames->bytes[at] = variableBitrate ? (uint8_t)(bitrateIndex << 4) : 0;
    frames->sizes.push_back(size);
    frames->bitrateIndices.push_back((uint8_t)bitrateIndex);
}

// Checks everything before touching chunk, so a failed call leaves its old contents in place.
int buildStreamChunk(uint32_t headerWord, uint32_t channels, uint32_t sampleCount, const CompactedFrames& frames,
                     std::vector<uint8_t>* chunk) {
    size_t count = frames.sizes.size();
    if (!count || count > 0xFFFFFFFFu || frames.bitrateIndices.size() != count) return 1;
    uint32_t row = frequencyRow(headerWord);
    int variable = 0;
    for (size_t i = 0; i < count; ++i) {
        // At 44100 Hz, index 9 has length 417, so its compacted size must be 415. The row comes
        // from the header word, so it has to agree with the sizes the frames were compacted to.
        uint32_t length = standardFrameLength(frames.bitrateIndices[i], row);
        if (!length || frames.sizes[i] != length - 2) return 1;
        if (frames.bitrateIndices[i] != frames.bitrateIndices[0]) variable = 1;
    }

    StreamHeader header;
    header.channels = channels;
    header.sampleRate = kSampleRate;
    header.sampleCount = sampleCount;
    header.frameSizeMode = variable ? FRAME_SIZE_VARIABLE : FRAME_SIZE_CONSTANT;
    header.headerWord = headerWord;
    // An index, not a count: 100 real frames behind frame 0 make 101 entries and a last frame of
    // 100.
    header.lastFrame = (uint32_t)(count - 1);

    uint64_t indexSize = variable ? frameIndexSize(count) : 0;
    uint64_t total = ALBUM_STREAM_HEADER_SIZE + indexSize + frames.bytes.size();
    if (total > 0xFFFFFFFFu) return 1;
    chunk->assign((size_t)total, 0);
    uint8_t* bytes = chunk->data();
    encodeStreamHeader(&header, bytes);
    if (variable) {
        // The index has two parts: 32-bit offsets, one per full group of ALBUM_INDEX_STEP frames,
        // then four bits per frame. A partial last group gets no offset.
        uint8_t* coarse = bytes + ALBUM_STREAM_HEADER_SIZE;
        uint8_t* nibbles = coarse + 4 * (count / ALBUM_INDEX_STEP);
        uint64_t offset = 0;
        for (size_t i = 0; i < count; ++i) {
            offset += frames.sizes[i];
            // The size is added first, so an entry holds the end of its group, which is where the
            // next group starts, counted from the first frame byte.
            if ((i + 1) % ALBUM_INDEX_STEP == 0) writeLe32(coarse + 4 * (i / ALBUM_INDEX_STEP), (uint32_t)offset);
            uint8_t nibble = frames.bitrateIndices[i];
            // Even frames take the high half: indices 9 and 10 give 0x9A. The |= relies on the
            // zero fill above.
            nibbles[i / 2] |= (i & 1) ? nibble : (uint8_t)(nibble << 4);
        }
    }
    memcpy(bytes + ALBUM_STREAM_HEADER_SIZE + indexSize, frames.bytes.data(), frames.bytes.size());
    return 0;
}

// fadeOut must not exceed playLength, or the difference stored below wraps; addMp3Track checks
// this first.
TrackInfo makeTrackInfo(uint32_t channels, uint32_t startOffset, uint32_t playLength, uint32_t sampleCount,
                        uint32_t fadeIn, uint32_t fadeOut) {
    TrackInfo info;
    memset(&info, 0, sizeof info);
    info.playLength = playLength;
    info.startOffset = startOffset;
    info.fadeIn = fadeIn;
    info.fadeOut = fadeOut;
    // The words no reader takes, filled as the albums of this format always carry them.
    info.unread4 = info.unread20 = playLength - fadeOut;
    info.unread12 = playLength;
    info.unread32 = 0xFFFFFFFFu;
    info.gain = info.gain2 = ALBUM_GAIN_ONE;
    info.channels = (uint8_t)channels;
    info.sampleRate = kSampleRate;
    info.sampleCount = sampleCount;
    return info;
}

void buildTrackInfoChunk(const TrackInfo& info, std::vector<uint8_t>* chunk) {
    chunk->assign(ALBUM_TRACK_INFO_CHUNK_SIZE, 0);
    // The encoded info starts after four bytes that stay zero.
    encodeTrackInfo(&info, chunk->data() + 4);
}
