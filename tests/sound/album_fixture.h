// Hand-built album files for the reader's tests: any version, any chunk order,
// any directory contents, including ones the writer never makes.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "sound/album_format.h"

struct FixtureChunk {
    std::vector<uint8_t> data;
    uint8_t kind;
    uint32_t refCount;
};

struct FixtureLink {
    uint16_t track, key;
    uint32_t chunk;
};

struct AlbumFixture {
    uint16_t version = 3;
    const char* magic = "Jov^Media!";
    std::vector<FixtureChunk> chunks;
    std::vector<FixtureLink> links;
    std::vector<uint32_t> tracks;

    uint32_t addChunk(std::vector<uint8_t> data, uint8_t kind, uint32_t refCount = 1);
    void link(uint16_t track, uint16_t key, uint32_t chunk) { links.push_back({track, key, chunk}); }
    // The file: header, the chunks in the order added, the directory.
    std::vector<uint8_t> bytes() const;
};

// MPEG-1 Layer III, 44100 Hz, stereo header word for a bitrate index.
uint32_t headerWordFor(uint32_t bitrateIndex);

// Stream chunk data of the given kind whose frames are scripted frames numbered from 0
// with the given levels (0: numbered output). Constant size at bitrateIndex[0] when
// all indices agree, variable otherwise or when forceVariable is set.
std::vector<uint8_t> scriptedStream(uint8_t kind, const std::vector<uint8_t>& bitrateIndex,
                                    const std::vector<float>& levels, bool forceVariable = false,
                                    uint32_t headerWord = 0);
// A constant 96 kbit/s stream of frames numbered 0 to count - 1.
std::vector<uint8_t> numberedStream(uint8_t kind, uint32_t count);

// Track info chunk data: kind 1 (70 bytes) or kind 0 (50 bytes).
std::vector<uint8_t> trackInfoChunk(uint8_t kind, const TrackInfo& info);
TrackInfo plainInfo(uint32_t playLength, uint32_t startOffset = 0, uint32_t fadeIn = 0, uint32_t fadeOut = 0,
                    uint16_t gain = 4096, uint16_t gain2 = 0);

// A one-track version-3 album: stream and track info.
std::vector<uint8_t> oneTrackAlbum(const std::vector<uint8_t>& stream, const TrackInfo& info);

std::vector<uint8_t> textChunk(const std::string& text);
