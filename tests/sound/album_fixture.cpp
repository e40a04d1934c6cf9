// Lays out hand-built albums.
#include "tests/sound/album_fixture.h"

#include <string.h>

#include "tests/sound/scripted_decoder.h"

// The returned index is what link() takes as its chunk: 0 for the first chunk added, 1 for the
// next.
uint32_t AlbumFixture::addChunk(std::vector<uint8_t> data, uint8_t kind, uint32_t refCount) {
    chunks.push_back({std::move(data), kind, refCount});
    return (uint32_t)chunks.size() - 1;
}

// Writes the header, the chunks and then the directory, and fills in the header's sizes and
// offsets last, when they are known.
std::vector<uint8_t> AlbumFixture::bytes() const {
    // Version 3 has longer chunk entries in the directory and keeps its file size at another place
    // in the header.
    bool current = version == 3;
    std::vector<uint8_t> file(ALBUM_HEADER_SIZE, 0);
    memcpy(file.data(), magic, ALBUM_MAGIC_LENGTH);
    writeLe16(&file[HEADER_AT_VERSION], version);
    std::vector<uint32_t> offsets;
    for (const FixtureChunk& c : chunks) {
        file.resize(file.size() + ALBUM_CHUNK_HEADER_SIZE, 0);  // readers never read chunk headers
        // Taken after the chunk header and before the data, so the directory points at the data
        // itself.
        offsets.push_back((uint32_t)file.size());
        file.insert(file.end(), c.data.begin(), c.data.end());
        // Chunks start at even offsets. The padding byte is not part of the size in the directory:
        // 5 bytes of data occupy 6 but are listed as 5.
        if (file.size() & 1) file.push_back(0);
    }
    // The directory has a chunk header as well, which its offset and size leave out.
    file.resize(file.size() + ALBUM_CHUNK_HEADER_SIZE, 0);
    uint32_t directoryOffset = (uint32_t)file.size();
    auto put32 = [&file](uint32_t v) { file.resize(file.size() + 4); writeLe32(&file[file.size() - 4], v); };
    auto put16 = [&file](uint32_t v) { file.resize(file.size() + 2); writeLe16(&file[file.size() - 2], v); };
    put32((uint32_t)chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        put32(chunks[i].refCount);
        put32(offsets[i]);
        put32((uint32_t)chunks[i].data.size());
        // These fields add 12 bytes, making an entry 24 bytes long instead of 12.
        if (current) {
            put32(0);
            file.push_back(chunks[i].kind);
            file.push_back(0);
            put16(0);
            put32(0);
        }
    }
    put32((uint32_t)links.size());
    for (const FixtureLink& l : links) {
        put16(l.track);
        put16(l.key);
        put32(l.chunk);
    }
    // The track count has 16 bits, unlike the 32-bit counts of chunks and links.
    put16((uint32_t)tracks.size());
    for (uint32_t t : tracks) put32(t);
    uint32_t directorySize = (uint32_t)file.size() - directoryOffset;
    // Directory offset and size follow the file size in both layouts, so one starting position is
    // enough.
    uint32_t at = current ? HEADER_AT_FILE_SIZE : OLD_HEADER_AT_FILE_SIZE;
    writeLe32(&file[at], (uint32_t)file.size());
    writeLe32(&file[at + 4], directoryOffset);
    writeLe32(&file[at + 8], directorySize);
    return file;
}

// The index fills bits 12 to 15 and must be at most 15; 7 gives 0xFFFB7000.
uint32_t headerWordFor(uint32_t bitrateIndex) { return 0xFFFB0000u | (bitrateIndex << 12); }

// `levels` sets the number of frames and must not be empty. A constant stream needs one bitrate
// index, a variable one an index for each frame.
std::vector<uint8_t> scriptedStream(uint8_t kind, const std::vector<uint8_t>& bitrateIndex,
                                    const std::vector<float>& levels, bool forceVariable, uint32_t headerWord) {
    uint32_t count = (uint32_t)levels.size();
    bool variable = forceVariable;
    for (uint8_t b : bitrateIndex) variable = variable || b != bitrateIndex[0];
    uint32_t headerSize = streamHeaderSize(kind);
    std::vector<uint8_t> chunk(headerSize, 0);
    // A header word of 0 asks for one derived from the first frame's bitrate.
    if (!headerWord) headerWord = headerWordFor(bitrateIndex[0]);
    if (kind == 0) {
        writeLe32(&chunk[0], 44100);
        writeLe32(&chunk[4], count * 1152);
        writeLe16(&chunk[8], variable ? FRAME_SIZE_VARIABLE : FRAME_SIZE_CONSTANT);
        writeLe32(&chunk[10], headerWord & 0x000FFFFFu);  // kind 0 implies the sync bits
        // The field holds the number of the last frame, not the count.
        writeLe32(&chunk[16], count - 1);
    } else {
        StreamHeader h = {2, 44100, count * 1152, variable ? (uint32_t)FRAME_SIZE_VARIABLE : (uint32_t)FRAME_SIZE_CONSTANT,
                          headerWord, count - 1};
        encodeStreamHeader(&h, chunk.data());
    }
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t b = variable ? bitrateIndex[i] : bitrateIndex[0];
        uint32_t length = standardFrameLength(b, 0);
        // Frames are stored two bytes shorter than the standard length; where that length is 2 or
        // less, 102 bytes are used instead.
        sizes.push_back(length > 2 ? length - 2 : 102);
    }
    if (variable) {
        // The index holds a running offset after every 64 frames, then 4 bits of bitrate per
        // frame, even frames in the high half. With 130 frames, the offsets after frames 64 and
        // 128 fill bytes 0 to 7, and frame 5 is the low half of byte 8 + 2 = 10.
        std::vector<uint8_t> index((size_t)frameIndexSize(count), 0);
        uint32_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            offset += sizes[i];
            if ((i + 1) % 64 == 0) writeLe32(&index[4 * (i / 64)], offset);
            index[4 * (count / 64) + i / 2] |= (i & 1) ? bitrateIndex[i] : (uint8_t)(bitrateIndex[i] << 4);
        }
        chunk.insert(chunk.end(), index.begin(), index.end());
    }
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = chunk.size();
        // Growing the chunk can move it, so the frame's address is taken afterwards.
        chunk.resize(at + sizes[i]);
        writeScriptedFrame(&chunk[at], sizes[i], i, levels[i]);
    }
    return chunk;
}

std::vector<uint8_t> numberedStream(uint8_t kind, uint32_t count) {
    return scriptedStream(kind, {7}, std::vector<float>(count, 0.0f));
}

// Kind 0 stores only the beginning of the record; other kinds store it whole behind four zero
// bytes.
std::vector<uint8_t> trackInfoChunk(uint8_t kind, const TrackInfo& info) {
    std::vector<uint8_t> record(TRACK_INFO_SIZE);
    encodeTrackInfo(&info, record.data());
    if (kind == 0) return std::vector<uint8_t>(record.begin(), record.begin() + ALBUM_OLD_TRACK_INFO_SIZE);
    std::vector<uint8_t> chunk(4, 0);
    chunk.insert(chunk.end(), record.begin(), record.end());
    return chunk;
}

TrackInfo plainInfo(uint32_t playLength, uint32_t startOffset, uint32_t fadeIn, uint32_t fadeOut, uint16_t gain,
                    uint16_t gain2) {
    TrackInfo info;
    // Fields not set below must read as zero.
    memset(&info, 0, sizeof info);
    info.playLength = playLength;
    info.startOffset = startOffset;
    info.fadeIn = fadeIn;
    info.fadeOut = fadeOut;
    info.gain = gain;
    info.gain2 = gain2;
    info.channels = 2;
    info.sampleRate = 44100;
    return info;
}

// Both chunks are entered as kind 1, so the stream must have been built for kind 1 too.
std::vector<uint8_t> oneTrackAlbum(const std::vector<uint8_t>& stream, const TrackInfo& info) {
    AlbumFixture f;
    uint32_t s = f.addChunk(stream, 1);
    uint32_t i = f.addChunk(trackInfoChunk(1, info), 1);
    f.link(0, ALBUM_KEY_STREAM, s);
    f.link(0, ALBUM_KEY_TRACK_INFO, i);
    f.tracks = {0};
    return f.bytes();
}

// The length field has 16 bits, so the text must stay below 65536 bytes.
std::vector<uint8_t> textChunk(const std::string& text) {
    std::vector<uint8_t> c(8 + text.size(), 0);
    writeLe16(&c[4], 1);
    writeLe16(&c[6], (uint32_t)text.size());
    // With an empty text the chunk is just 8 bytes long and has no element 8 to take the address
    // of.
    if (!text.empty()) memcpy(&c[8], text.data(), text.size());
    return c;
}
