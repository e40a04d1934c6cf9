// Producing an entry's content from its directory record: into one buffer of its
// size, or in pieces through a small room; shared by the reader and the archive check.
#pragma once
#include <stdint.h>
#include "payload/payload_format.h"
#include "payload/payload_reader.h"

const uint32_t CONTENT_STEP = 65536;  // input handed to the inflater at a time
// LZMA cannot expand one byte of input into more than about 7100 (a rep match of 273
// bytes in 14 decisions, each of which costs at least -log2(2017/2048) bits): a bound
// with room to spare.
enum { LZMA_MAX_RATIO = 8192 };

struct ContentOutput {
    unsigned char* whole;  // room for unpackedSize bytes; null to produce in pieces
    // With whole null: roomSize bytes the pieces fill (of at most roomSize bytes); may be
    // null for a stored entry when the archive reads no source.
    unsigned char* room;
    uint32_t roomSize;
    // Takes the pieces in order, a stored entry's in place when it can; answers 0 to go on. May be null.
    int (*piece)(void* context, const unsigned char* bytes, uint32_t length);
    // Told of the input used as it goes, for progress; may be null.
    void (*advance)(void* context, uint32_t inputBytes);
    void* context;
};

// The length bytes at archive offset at: in place in the block, or read through the
// archive's source into buffer. Null when the source fails.
const unsigned char* archiveBytes(const PayloadArchive& a, uint32_t at, uint32_t length, unsigned char* buffer);
// The input of an LZMA stream read from the archive CONTENT_STEP bytes at a time:
// storedSize bytes from at, through buffer (CONTENT_STEP bytes) when the archive reads
// a source. The first member of an LzmaJob's context, whose more is archiveFeedMore.
struct ArchiveFeed {
    const PayloadArchive* archive;
    uint32_t at, left;
    unsigned char* buffer;
    void (*advance)(void* context, uint32_t inputBytes);  // may be null
    void* context;
};
int archiveFeedMore(void* feed, const unsigned char** bytes, uint32_t* length);
// Sets up feed over length bytes at at: 1, or 0 when memory for its buffer fails.
int startArchiveFeed(ArchiveFeed* feed, const PayloadArchive& a, uint32_t at, uint32_t length);

// Hands length bytes to take in pieces of at most roomSize (an LZMA decoder hands over
// up to its whole window at once): 0, or what take answered when it said stop.
int takeInPieces(int (*take)(void* context, const unsigned char* bytes, uint32_t length), void* context,
                 const unsigned char* bytes, uint32_t length, uint32_t roomSize);

// 1 when the flags are known and the sizes can be true; 0 for an entry of a solid
// block, which only payload/solid_read.h produces.
int sizesPossible(const PayloadEntryHeader& e);
// 1 when the content could be produced, has exactly unpackedSize bytes and every
// piece was taken; crc, when given, gets the CRC-32 of what was produced.
int produceContent(const PayloadArchive& a, const PayloadEntryHeader& e, const ContentOutput& out,
                   uint32_t* crc);
