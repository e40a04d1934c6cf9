// Opening albums, finding and reading their chunks.
#include "sound/album.h"

#include <stdlib.h>
#include <string.h>

#include "common/fixed_text.h"

namespace {

// Loads an album's directory into memory from a file or a memory block, then finds chunks in it
// and hands out their bytes. openAlbum allocates a zeroed Album and opens its source, then runs
// readHeader before readDirectory, because the header supplies the version and the directory
// offset. readDirectory reads three counted tables in a fixed order: chunks, links, tracks.
// findChunk turns a track and key into a chunk index, which readChunk copies from and
// chunkBytesInPlace points into. Once the source has been asked for, a failed open ends in
// releaseAlbum.
const uint32_t kDefaultTracks = 20;
const uint32_t kDefaultChunks = 80;
// Directory entries carry no track or key, so readDirectory puts this value in both fields.
const uint32_t kNoTrack = 65535;

// Works on a half-built album: calloc left unset pointers null and capacities 0, so there is
// nothing to close, loop over or free for them. The memory block isn't freed, since the album
// doesn't own it.
void releaseAlbum(Album* album) {
    if (!album) return;
    closeSource(album->source);
    if (album->chunks)
        for (uint32_t i = 0; i < album->chunkCapacity; ++i) free(album->chunks[i].data);
    free(album->chunks);
    free(album->links);
    free(album->tracks);
    free(album);
}

int isAlbumMagic(const uint8_t* bytes) {
    return !memcmp(bytes, albumMagic, ALBUM_MAGIC_LENGTH) || !memcmp(bytes, albumOldMagic, ALBUM_MAGIC_LENGTH);
}

// Returns 1 on success, the opposite of readHeader and readDirectory, and leaves value untouched
// on a short read.
int readU32(AlbumSource* source, uint32_t* value) {
    uint8_t bytes[4];
    if (!readSource(bytes, 4, source)) return 0;
    *value = readLe32(bytes);
    return 1;
}

// A count read from the directory must fit in what is left of the source: this
// keeps a corrupt count from asking for a huge table.
int countFits(AlbumSource* source, int64_t length, uint32_t count, uint32_t itemSize) {
    // With length 1000 and position 904, 96 bytes are left: 4 entries of 24 bytes fit, 5 need 120
    // and are refused. The product is taken in 64 bits so that a large count can't wrap to a small
    // one.
    int64_t here = tellSource(source);
    return here >= 0 && here <= length && (int64_t)count * itemSize <= length - here;
}

int readHeader(Album* album, const uint8_t* header) {
    if (!isAlbumMagic(header)) return 1;
    album->version = readLe16(header + HEADER_AT_VERSION);
    if (album->version > ALBUM_VERSION) return 1;
    if (album->version == ALBUM_VERSION) {
        album->reserved = readLe16(header + HEADER_AT_RESERVED);
        album->fileSize = readLe32(header + HEADER_AT_FILE_SIZE);
        album->directoryOffset = readLe32(header + HEADER_AT_DIRECTORY_OFFSET);
        album->directorySize = readLe32(header + HEADER_AT_DIRECTORY_SIZE);
        album->reserved2 = readLe32(header + HEADER_AT_RESERVED2);
    } else {
        // The old header has no reserved fields here, so those keep the zeros from calloc.
        album->fileSize = readLe32(header + OLD_HEADER_AT_FILE_SIZE);
        album->directoryOffset = readLe32(header + OLD_HEADER_AT_DIRECTORY_OFFSET);
        album->directorySize = readLe32(header + OLD_HEADER_AT_DIRECTORY_SIZE);
    }
    return 0;
}

int readDirectory(Album* album) {
    AlbumSource* source = album->source;
    // If the length can't be found this is 0, and countFits then refuses even a count of 0,
    // because the position is already past it.
    int64_t length = sourceLength(source);
    if (seekSource(source, album->directoryOffset, 0)) return 1;

    int current = album->version == ALBUM_VERSION;
    uint32_t entrySize = current ? ALBUM_ENTRY_SIZE : ALBUM_OLD_ENTRY_SIZE;
    uint32_t n;
    if (!readU32(source, &n) || !countFits(source, length, n, entrySize)) return 1;
    // calloc may return null for zero elements, which would look like a failed allocation, so an
    // empty table still gets one.
    album->chunks = (AlbumChunk*)calloc(n ? n : 1, sizeof(AlbumChunk));
    if (!album->chunks) return 1;
    album->chunkCount = album->chunkCapacity = n;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t entry[ALBUM_ENTRY_SIZE];
        if (!readSource(entry, entrySize, source)) return 1;
        AlbumChunk* chunk = &album->chunks[i];
        chunk->state = 1;
        chunk->onFile = 1;
        chunk->refCount = readLe32(entry);
        chunk->dataOffset = readLe32(entry + 4);
        chunk->dataSize = readLe32(entry + 8);
        // Old 12-byte entries end after the size. Their kind stays 0, which later selects the old
        // stream header and track info layouts.
        if (current) {
            chunk->checksum = readLe32(entry + 12);
            chunk->kind = entry[16];
            chunk->flag = entry[17];
        }
        chunk->track = chunk->key = kNoTrack;
    }

    uint32_t m;
    if (!readU32(source, &m) || !countFits(source, length, m, ALBUM_LINK_SIZE)) return 1;
    album->links = (ChunkLink*)calloc(m ? m : 1, sizeof(ChunkLink));
    if (!album->links) return 1;
    album->linkCount = album->linkCapacity = m;
    for (uint32_t i = 0; i < m; ++i) {
        uint8_t bytes[ALBUM_LINK_SIZE];
        if (!readSource(bytes, ALBUM_LINK_SIZE, source)) return 1;
        ChunkLink* link = &album->links[i];
        link->inUse = 1;
        link->track = readLe16(bytes);
        link->key = readLe16(bytes + 2);
        // The index isn't checked here; findChunk passes over links that point outside the chunk
        // table.
        link->chunk = readLe32(bytes + 4);
    }

    uint8_t countBytes[2];
    if (!readSource(countBytes, 2, source)) return 1;
    // A 16-bit count asks for at most 65535 * 4 = 262140 bytes, so it needs no countFits; a source
    // that is too short fails in the loop below.
    uint16_t k = readLe16(countBytes);
    album->tracks = (uint32_t*)calloc(k ? k : 1, sizeof(uint32_t));
    if (!album->tracks) return 1;
    album->trackCount = album->trackCapacity = k;
    for (uint32_t t = 0; t < k; ++t)
        if (!readU32(source, &album->tracks[t])) return 1;
    return 0;
}

int isEmptyFile(AlbumSource* source) {
    return seekSource(source, 0, 2) == 0 && tellSource(source) == 0;
}

}  // namespace

Album* createAlbum(uint32_t trackCapacity, uint32_t chunkCapacity) {
    if (!trackCapacity) trackCapacity = kDefaultTracks;
    if (!chunkCapacity) chunkCapacity = kDefaultChunks;
    // Track counts and capacities are stored in 16 bits: 65536 would be cut to 0.
    if (trackCapacity > 0xFFFF) return nullptr;
    Album* album = (Album*)calloc(1, sizeof(Album));
    if (!album) return nullptr;
    album->version = ALBUM_VERSION;
    album->chunks = (AlbumChunk*)calloc(chunkCapacity, sizeof(AlbumChunk));
    album->links = (ChunkLink*)calloc(chunkCapacity, sizeof(ChunkLink));
    album->tracks = (uint32_t*)calloc(trackCapacity, sizeof(uint32_t));
    if (!album->chunks || !album->links || !album->tracks) {
        releaseAlbum(album);
        return nullptr;
    }
    album->chunkCapacity = album->linkCapacity = chunkCapacity;
    album->trackCapacity = (uint16_t)trackCapacity;
    return album;
}

Album* openAlbum(const char* fileName, const void* memory, uint32_t memorySize) {
    if (!fileName && !memory) return nullptr;
    Album* album = (Album*)calloc(1, sizeof(Album));
    if (!album) return nullptr;
    if (fileName) {
        // A name that does not fit is refused: a cut name would open another file.
        if (copyText(album->fileName, fileName)) {
            free(album);
            return nullptr;
        }
    } else {
        album->fromMemory = 1;
        album->memory = (const uint8_t*)memory;
        album->memorySize = memorySize;
    }
    album->hasSource = 1;
    album->source = openSource(album);
    if (!album->source) {
        releaseAlbum(album);
        return nullptr;
    }

    uint8_t header[ALBUM_HEADER_SIZE];
    if (!readSource(header, ALBUM_HEADER_SIZE, album->source)) {
        // This must be worked out before releaseAlbum closes the source. A file of 1 to 39 bytes
        // isn't empty and fails, as does a memory block that is too short.
        int empty = !album->fromMemory && isEmptyFile(album->source);
        releaseAlbum(album);
        return empty ? createAlbum(1, 1) : nullptr;
    }
    if (readHeader(album, header) || readDirectory(album)) {
        releaseAlbum(album);
        return nullptr;
    }
    return album;
}

// Open tracks keep a pointer to the album and read its chunk table, so they must not supply
// samples after this.
void closeAlbum(Album* album) { releaseAlbum(album); }

// An ordinary track scans from its position in the track table to the end of the links, so its
// links need not be adjacent, but none may lie before that position. With tracks[7] = 12, track 7
// searches links 12 onward, then the shared links from 0. A track beyond the table starts at
// linkCount, which skips straight to the shared ones. Wide numbers have no table entry and scan
// everything.
int32_t findChunk(const Album* album, uint16_t track, uint16_t key) {
    int ordinary = track < ALBUM_FIRST_WIDE_TRACK;
    uint32_t start = 0;
    if (ordinary) start = track < album->trackCount ? album->tracks[track] : album->linkCount;
    for (uint32_t i = start; i < album->linkCount; ++i) {
        const ChunkLink& link = album->links[i];
        if (link.inUse && link.track == track && link.key == key && link.chunk < album->chunkCount)
            return (int32_t)link.chunk;
    }
    if (!ordinary) return -1;
    for (uint32_t i = 0; i < album->linkCount; ++i) {
        const ChunkLink& link = album->links[i];
        if (link.inUse && link.track == ALBUM_TRACK_SHARED && link.key == key && link.chunk < album->chunkCount)
            return (int32_t)link.chunk;
    }
    return -1;
}

int readChunk(const Album* album, uint32_t chunk, uint32_t offset, uint32_t length,
              void* destination, AlbumSource* source) {
    // A zero length succeeds before the chunk index is looked at, even when that index is out of
    // range.
    if (!length) return 0;
    if (chunk >= album->chunkCount) return 1;
    const AlbumChunk& c = album->chunks[chunk];
    // The sum needs 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 and pass.
    if (c.state != 1 || (uint64_t)offset + length > c.dataSize) return 1;
    if (c.onFile) {
        // Frames read in order follow each other: no seek, so a file keeps its buffer.
        int64_t target = (int64_t)c.dataOffset + offset;
        if (tellSource(source) != target && seekSource(source, target, 0)) return 1;
        return readSource(destination, length, source) ? 0 : 1;
    }
    if (!c.data) return 1;
    memcpy(destination, c.data + offset, length);
    return 0;
}

const uint8_t* chunkBytesInPlace(const Album* album, uint32_t chunk, uint32_t offset, uint32_t length) {
    if (!album->fromMemory || chunk >= album->chunkCount) return nullptr;
    const AlbumChunk& c = album->chunks[chunk];
    if (c.state != 1 || !c.onFile || (uint64_t)offset + length > c.dataSize) return nullptr;
    uint64_t start = (uint64_t)c.dataOffset + offset;
    // dataSize is only what the directory claims, so the range is checked against the real block
    // as well.
    if (start + length > album->memorySize) return nullptr;
    return album->memory + start;
}
