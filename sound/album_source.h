// Where album bytes come from: a file opened "rb", a memory block of known
// length, or nothing. Every reader (the album, each track) has a source of its own.
#pragma once
#include <stdint.h>
#include <stdio.h>

struct Album;

enum { SOURCE_NONE = 0, SOURCE_FILE = 1, SOURCE_MEMORY = 2 };

struct AlbumSource {
    int type;
    FILE* file;             // SOURCE_FILE
    const uint8_t* block;   // SOURCE_MEMORY: not owned
    uint32_t size;          // SOURCE_MEMORY: bytes in the block
    uint32_t position;      // SOURCE_MEMORY
};

// A source on the album's file or block, or of type none for an album without one;
// null when the file can't be opened or memory runs out.
AlbumSource* openSource(const Album* album);
// 1 when all length bytes were read, else 0. A memory source never reads past its
// block: a short read copies nothing and keeps its position.
int readSource(void* destination, uint32_t length, AlbumSource* source);
// 0 on success. Origin 0 start, 1 current, 2 end (files only). A memory source
// refuses positions outside its block.
int seekSource(AlbumSource* source, int64_t offset, int origin);
// The position, or -1 for a none source.
int64_t tellSource(AlbumSource* source);
// Total bytes behind the source (0 for none); keeps the position.
int64_t sourceLength(AlbumSource* source);
void closeSource(AlbumSource* source);
