// An opened album: its directory of chunks, the links that name them by
// (track number, key), and the track table. Opened from a named file or from a
// memory block of known length; only read, never written, by the setup program.
#pragma once
#include <stdint.h>

#include "sound/album_format.h"
#include "sound/album_source.h"

enum { ALBUM_NAME_CAPACITY = 260 };  // 259 characters and the NUL

struct AlbumChunk {
    uint32_t state;       // 0 free slot, 1 in use
    int onFile;           // the data lies in the album's file or block at dataOffset
    uint32_t refCount;
    uint32_t dataOffset;
    uint32_t dataSize;
    uint32_t checksum;
    uint8_t kind;
    uint8_t flag;         // carried along, never interpreted
    uint16_t track;       // last written to the chunk header; 65535 after reading
    uint16_t key;
    uint8_t* data;        // owned data held in memory, null while on file
};

struct ChunkLink {
    int inUse;
    uint16_t track;
    uint16_t key;
    uint32_t chunk;       // index into the chunk table
};

struct Album {
    int fromMemory;
    const uint8_t* memory;   // not owned; outlives the album and its tracks
    uint32_t memorySize;
    int hasSource;           // 0 only for an album made by createAlbum
    uint16_t version;
    uint16_t reserved;
    uint32_t directoryOffset;
    uint32_t directorySize;
    uint32_t reserved2;
    uint32_t fileSize;
    uint32_t chunkCount, chunkCapacity;
    AlbumChunk* chunks;
    uint32_t linkCount, linkCapacity;
    ChunkLink* links;
    uint16_t trackCount, trackCapacity;
    uint32_t* tracks;        // first link position of each ordinary track
    AlbumSource* source;
    char fileName[ALBUM_NAME_CAPACITY];
};

// Opens the named file when fileName is given, else the memory block of
// memorySize bytes. Null on any failure, with nothing left allocated; an empty
// named file gives an empty album.
Album* openAlbum(const char* fileName, const void* memory, uint32_t memorySize);
// An empty album without a source; capacity 0 means 20 tracks or 80 chunks and links.
Album* createAlbum(uint32_t trackCapacity, uint32_t chunkCapacity);
void closeAlbum(Album* album);
// The chunk that (track, key) names, or -1. An ordinary track without a link of
// its own falls back to a link of ALBUM_TRACK_SHARED; album-wide numbers never do.
int32_t findChunk(const Album* album, uint16_t track, uint16_t key);
// Copies length bytes from offset within the chunk's data. 0 on success, 1 when the
// chunk does not exist or the range lies outside its data or the read fails.
int readChunk(const Album* album, uint32_t chunk, uint32_t offset, uint32_t length,
              void* destination, AlbumSource* source);
// The chunk's bytes [offset, offset + length) in place, when the album lies in
// memory and the range is inside both the chunk and the block; else null.
const uint8_t* chunkBytesInPlace(const Album* album, uint32_t chunk, uint32_t offset, uint32_t length);
