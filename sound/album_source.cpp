// File, memory and none sources.
#include "sound/album_source.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "sound/album.h"

// Gives the album and its tracks one way to read, seek and measure, whether the bytes lie in a
// file or in memory. openSource fixes the type from the album's fields, and the other functions
// branch on it. A file keeps its position in the FILE, a memory source in position, which never
// passes size. Each source must go to closeSource, which closes the file but leaves the block
// alone.
AlbumSource* openSource(const Album* album) {
    AlbumSource* source = (AlbumSource*)calloc(1, sizeof(AlbumSource));
    if (!source) return nullptr;
    if (!album->hasSource) {
        source->type = SOURCE_NONE;
    } else if (album->fromMemory) {
        source->type = SOURCE_MEMORY;
        source->block = album->memory;
        source->size = album->memorySize;
    } else {
        source->type = SOURCE_FILE;
        source->file = fopen(album->fileName, "rb");
        if (!source->file) {
            free(source);
            return nullptr;
        }
    }
    return source;
}

int readSource(void* destination, uint32_t length, AlbumSource* source) {
    switch (source->type) {
    case SOURCE_FILE:
        return fread(destination, 1, length, source->file) == length ? 1 : 0;
    case SOURCE_MEMORY:
        // Since position never exceeds size, the subtraction can't wrap: at 90 of 100 bytes, 10
        // can be read and 11 are refused.
        if (length > source->size - source->position) return 0;
        if (length) memcpy(destination, source->block + source->position, length);
        source->position += length;
        return 1;
    default:
        return 0;
    }
}

int seekSource(AlbumSource* source, int64_t offset, int origin) {
    if (source->type == SOURCE_FILE) {
        // fseek takes a long, which has 32 bits on some platforms; a larger offset is refused
        // instead of being cut.
        if (offset < LONG_MIN || offset > LONG_MAX) return 1;
        return fseek(source->file, (long)offset, origin) == 0 ? 0 : 1;
    }
    if (source->type != SOURCE_MEMORY || origin < 0 || origin > 1) return 1;
    int64_t target = (origin == 0 ? 0 : (int64_t)source->position) + offset;
    // A target equal to size is allowed: it is the end, where only an empty read succeeds.
    if (target < 0 || target > (int64_t)source->size) return 1;
    source->position = (uint32_t)target;
    return 0;
}

int64_t tellSource(AlbumSource* source) {
    if (source->type == SOURCE_FILE) return ftell(source->file);
    if (source->type == SOURCE_MEMORY) return source->position;
    return -1;
}

int64_t sourceLength(AlbumSource* source) {
    if (source->type == SOURCE_MEMORY) return source->size;
    if (source->type != SOURCE_FILE) return 0;
    long here = ftell(source->file);
    if (here < 0 || fseek(source->file, 0, SEEK_END) != 0) return 0;
    long end = ftell(source->file);
    // Measuring moved the file to its end, so the old position is put back for the reads that
    // follow.
    fseek(source->file, here, SEEK_SET);
    return end < 0 ? 0 : end;
}

void closeSource(AlbumSource* source) {
    if (!source) return;
    if (source->type == SOURCE_FILE && source->file) fclose(source->file);
    free(source);
}
