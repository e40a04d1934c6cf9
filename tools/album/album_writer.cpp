// The album writer: chunk and link tables, canonical layout, checksums.
#include "tools/album/album_writer.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "sound/album_checksum.h"

namespace {

const uint32_t kTextPrefix = 8;  // u32 0, u16 1, u16 length

// Makes room for at least needed elements by doubling from 8: a table of 8 that needs 9 goes to
// 16. New slots are zeroed. When memory runs out, table and capacity stay as they were, so the old
// table is still valid and still owned by the album. Elements are moved as raw bytes, so T must be
// a plain struct.
template <typename T>
int grow(T** table, uint32_t* capacity, uint32_t needed) {
    if (needed <= *capacity) return 0;
    uint32_t next = *capacity ? *capacity * 2 : 8;
    while (next < needed) next *= 2;
    T* bigger = (T*)realloc(*table, (size_t)next * sizeof(T));
    if (!bigger) return 1;
    memset(bigger + *capacity, 0, (size_t)(next - *capacity) * sizeof(T));
    *table = bigger;
    *capacity = next;
    return 0;
}

// Album-wide numbers first, highest first; then ordinary tracks ascending; then keys.
bool linkBefore(const ChunkLink& a, const ChunkLink& b) {
    bool wideA = a.track >= ALBUM_FIRST_WIDE_TRACK, wideB = b.track >= ALBUM_FIRST_WIDE_TRACK;
    if (wideA != wideB) return wideA;
    if (a.track != b.track) return wideA ? a.track > b.track : a.track < b.track;
    return a.key < b.key;
}

// Fills 24 bytes starting at at. The checksum is passed in, so the chunk's data must be in its
// final form before this is called.
void putChunkHeader(uint8_t* at, uint32_t checksum, uint32_t dataOffset, uint32_t size, uint8_t kind,
                    uint8_t flag, uint16_t track, uint16_t key) {
    memcpy(at, chunkTag, 5);
    at[5] = 1;
    writeLe32(at + 6, checksum);
    writeLe32(at + 10, dataOffset);
    writeLe32(at + 14, size);
    at[18] = kind;
    at[19] = flag;
    writeLe16(at + 20, track);
    writeLe16(at + 22, key);
}

}  // namespace

// The count goes up only on the last line, so a failure leaves no half-made chunk in the table.
// The album owns the copy; the caller keeps data.
int32_t addAlbumChunk(Album* album, const void* data, uint32_t size, uint8_t kind, uint8_t flag) {
    // The bound keeps every index within int32_t, whose negative values are left for failure.
    if (album->chunkCount >= 0x7FFFFFFF || grow(&album->chunks, &album->chunkCapacity, album->chunkCount + 1))
        return -1;
    // malloc(0) may answer null, which would look like a lack of memory, so an empty chunk asks
    // for one byte.
    uint8_t* copy = (uint8_t*)malloc(size ? size : 1);
    if (!copy) return -1;
    if (size) memcpy(copy, data, size);
    AlbumChunk* chunk = &album->chunks[album->chunkCount];
    memset(chunk, 0, sizeof *chunk);
    chunk->state = 1;
    chunk->dataSize = size;
    chunk->kind = kind;
    chunk->flag = flag;
    // The same value layOutAlbum writes for a chunk that no link names.
    chunk->track = chunk->key = ALBUM_TRACK_DIRECTORY;
    chunk->data = copy;
    return (int32_t)album->chunkCount++;
}

// Builds the full chunk first, prefix and text without the closing zero, and then looks for its
// equal. "abc" becomes 11 bytes with length 3.
int32_t addTextChunk(Album* album, const char* text) {
    size_t length = strlen(text);
    if (length > 0xFFFF) return -1;
    std::vector<uint8_t> bytes(kTextPrefix + length);
    writeLe32(&bytes[0], 0);
    writeLe16(&bytes[4], 1);
    writeLe16(&bytes[6], (uint32_t)length);
    memcpy(&bytes[kTextPrefix], text, length);
    for (uint32_t i = 0; i < album->chunkCount; ++i) {
        const AlbumChunk& c = album->chunks[i];
        // The sizes are compared before memcmp, which would otherwise read past a shorter chunk.
        // Chunks without data in memory are not looked at.
        if (c.state == 1 && c.data && c.kind == 1 && c.dataSize == bytes.size() &&
            !memcmp(c.data, bytes.data(), bytes.size()))
            return (int32_t)i;
    }
    return addAlbumChunk(album, bytes.data(), (uint32_t)bytes.size(), 1, 0);
}

// The chunk has to be added before its link. Pairs are not checked for duplicates: naming the same
// track and key twice makes two links.
int addAlbumLink(Album* album, uint16_t track, uint16_t key, uint32_t chunk) {
    if (chunk >= album->chunkCount || track == ALBUM_TRACK_DIRECTORY) return 1;
    if (grow(&album->links, &album->linkCapacity, album->linkCount + 1)) return 1;
    ChunkLink* link = &album->links[album->linkCount++];
    link->inUse = 1;
    link->track = track;
    link->key = key;
    link->chunk = chunk;
    return 0;
}

// Works in passes: settle the order of chunks, sort and renumber a copy of the links, compute all
// offsets, then fill the buffer. The album itself keeps its own indices and track numbers.
int layOutAlbum(const Album* album, std::vector<uint8_t>* file) {
    std::vector<uint32_t> order;  // chunk indices in file order
    for (uint32_t i = 0; i < album->chunkCount; ++i)
        if (album->chunks[i].state == 1) order.push_back(i);
    // Chunks of equal size keep their order in the album, so the same album gives the same layout
    // each time.
    std::stable_sort(order.begin(), order.end(), [album](uint32_t a, uint32_t b) {
        return album->chunks[a].dataSize > album->chunks[b].dataSize;
    });
    // Maps an album index to a place in the file, -1 for a chunk left out. Sizes 10, 30, 20 give
    // the order 1, 2, 0 and so the positions 2, 0, 1.
    std::vector<int64_t> position(album->chunkCount, -1);
    for (uint32_t p = 0; p < order.size(); ++p) position[order[p]] = p;

    std::vector<ChunkLink> links;
    for (uint32_t i = 0; i < album->linkCount; ++i) {
        const ChunkLink& link = album->links[i];
        // Links to chunks left out of the file are dropped here, so the lookups by link.chunk
        // below stay in range.
        if (link.inUse && link.chunk < album->chunkCount && position[link.chunk] >= 0) links.push_back(link);
    }
    std::stable_sort(links.begin(), links.end(), linkBefore);
    std::vector<uint32_t> trackTable;
    // Ordinary tracks get the numbers 0 to k - 1 in link order.
    uint32_t lastOriginal = 0x10000;
    // Relies on the sort, which puts the links of one track side by side. With one album-wide link
    // followed by tracks 3, 3, 7, the new numbers are 0, 0, 1 and trackTable holds 1 and 3, the
    // first link of each.
    for (uint32_t i = 0; i < links.size(); ++i) {
        ChunkLink& link = links[i];
        link.chunk = (uint32_t)position[link.chunk];
        if (link.track >= ALBUM_FIRST_WIDE_TRACK) continue;
        // lastOriginal starts above the 16-bit range, so the first ordinary link opens a track
        // whatever its number.
        if (link.track != lastOriginal) {
            lastOriginal = link.track;
            trackTable.push_back(i);
        }
        link.track = (uint16_t)(trackTable.size() - 1);
    }
    if (trackTable.size() > ALBUM_FIRST_WIDE_TRACK) return 1;

    uint32_t n = (uint32_t)order.size(), m = (uint32_t)links.size(), k = (uint32_t)trackTable.size();
    std::vector<uint32_t> refCount(n, 0);
    std::vector<uint16_t> lastTrack(n, ALBUM_TRACK_DIRECTORY), lastKey(n, ALBUM_TRACK_DIRECTORY);
    // When several links share a chunk, the last in sorted order gives the track and key for its
    // header. The track is the new number, not the album's.
    for (const ChunkLink& link : links) {
        ++refCount[link.chunk];
        lastTrack[link.chunk] = link.track;
        lastKey[link.chunk] = link.key;
    }

    uint64_t size = ALBUM_HEADER_SIZE;
    std::vector<uint32_t> dataOffset(n);
    for (uint32_t p = 0; p < n; ++p) {
        dataOffset[p] = (uint32_t)(size + ALBUM_CHUNK_HEADER_SIZE);
        size += ALBUM_CHUNK_HEADER_SIZE + album->chunks[order[p]].dataSize;
        // Pads odd ends with one byte, so the next header starts at an even offset. The directory
        // keeps the unpadded size.
        size += size & 1;
        // Tested in every round, so an offset cut to 32 bits above can't get past the loop.
        if (size > 0xFFFFFFFFu) return 1;
    }
    // The 10 is two 4-byte counts, for chunks and links, and the 2-byte count of tracks.
    uint64_t directorySize = 10 + (uint64_t)ALBUM_ENTRY_SIZE * n + (uint64_t)ALBUM_LINK_SIZE * m + 4ull * k;
    uint64_t directoryOffset = size + ALBUM_CHUNK_HEADER_SIZE;
    if (directoryOffset + directorySize > 0xFFFFFFFFu) return 1;

    // Sized once and never resized below, as bytes and dir point into it. The zero fill also sets
    // the padding bytes.
    file->assign((size_t)(directoryOffset + directorySize), 0);
    uint8_t* bytes = file->data();
    memcpy(bytes, albumMagic, ALBUM_MAGIC_LENGTH);
    writeLe16(bytes + HEADER_AT_VERSION, ALBUM_VERSION);
    writeLe32(bytes + HEADER_AT_FILE_SIZE, (uint32_t)file->size());
    writeLe32(bytes + HEADER_AT_DIRECTORY_OFFSET, (uint32_t)directoryOffset);
    writeLe32(bytes + HEADER_AT_DIRECTORY_SIZE, (uint32_t)directorySize);

    uint8_t* dir = bytes + directoryOffset;
    writeLe32(dir, n);
    for (uint32_t p = 0; p < n; ++p) {
        const AlbumChunk& c = album->chunks[order[p]];
        uint8_t* data = bytes + dataOffset[p];
        if (readChunk(album, order[p], 0, c.dataSize, data, album->source)) return 1;
        uint32_t checksum = albumChecksum(data, c.dataSize);
        putChunkHeader(data - ALBUM_CHUNK_HEADER_SIZE, checksum, dataOffset[p], c.dataSize, c.kind, c.flag,
                       lastTrack[p], lastKey[p]);
        uint8_t* entry = dir + 4 + ALBUM_ENTRY_SIZE * p;
        writeLe32(entry, refCount[p]);
        writeLe32(entry + 4, dataOffset[p]);
        writeLe32(entry + 8, c.dataSize);
        writeLe32(entry + 12, checksum);
        entry[16] = c.kind;
        entry[17] = c.flag;
    }
    uint8_t* at = dir + 4 + ALBUM_ENTRY_SIZE * n;
    writeLe32(at, m);
    at += 4;
    for (const ChunkLink& link : links) {
        writeLe16(at, link.track);
        writeLe16(at + 2, link.key);
        writeLe32(at + 4, link.chunk);
        at += ALBUM_LINK_SIZE;
    }
    writeLe16(at, k);
    at += 2;
    for (uint32_t t = 0; t < k; ++t, at += 4) writeLe32(at, trackTable[t]);

    // Has to come last, because this checksum covers all the tables written above.
    putChunkHeader(dir - ALBUM_CHUNK_HEADER_SIZE, albumChecksum(dir, (size_t)directorySize), (uint32_t)directoryOffset,
                   (uint32_t)directorySize, 1, 0, ALBUM_TRACK_DIRECTORY, ALBUM_KEY_DIRECTORY);
    return 0;
}

// The whole file is laid out in memory before path is opened, so an album that can't be laid out
// leaves an existing file there untouched.
int writeAlbumFile(const Album* album, const char* path, char* error, uint32_t errorSize) {
    std::vector<uint8_t> file;
    if (layOutAlbum(album, &file)) {
        snprintf(error, errorSize, "the album does not fit in one file");
        return 1;
    }
    FILE* out = fopen(path, "wb");
    if (!out) {
        snprintf(error, errorSize, "cannot write %s: %s", path, strerror(errno));
        return 1;
    }
    int ok = fwrite(file.data(), 1, file.size(), out) == file.size();
    int reason = errno;
    // fclose writes out what is still buffered, so a full disk may show only here. An earlier
    // fwrite failure keeps its own reason, saved before fclose could change errno.
    if (fclose(out) != 0 && ok) ok = 0, reason = errno;
    if (!ok) {
        snprintf(error, errorSize, "cannot write %s: %s", path, strerror(reason));
        remove(path);
        return 1;
    }
    return 0;
}
