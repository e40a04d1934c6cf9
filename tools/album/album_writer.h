// Builds albums in memory and writes them in canonical order: version 3, chunks
// largest first with the directory last, links sorted by track number (album-wide
// numbers first, descending; then ordinary tracks, renumbered from 0) and key.
#pragma once
#include <stdint.h>

#include <vector>

#include "sound/album.h"

// Adds a chunk holding a copy of data; answers its index, or -1 when memory runs out.
int32_t addAlbumChunk(Album* album, const void* data, uint32_t size, uint8_t kind, uint8_t flag);
// Adds a text chunk (kind 1), or answers the index of an equal text chunk already
// added, so that a text named twice is stored once. -1 for a text over 65535 bytes.
int32_t addTextChunk(Album* album, const char* text);
// Names chunk by (track, key). 0 on success, 1 for a chunk that does not exist,
// the directory's own number, or no memory.
int addAlbumLink(Album* album, uint16_t track, uint16_t key, uint32_t chunk);

// The whole file in canonical order. 0 on success, 1 when a chunk can't be read or
// the file would pass 4 GiB.
int layOutAlbum(const Album* album, std::vector<uint8_t>* file);
// layOutAlbum into a file. 0 on success, 1 with a message in error.
int writeAlbumFile(const Album* album, const char* path, char* error, uint32_t errorSize);
