// Reading the entries of a solid block (payload/payload_format.h): its one stream is
// decoded from the head on, once, and each entry's content is handed over as it
// passes, CRC-checked at its end. Reading them in index order through one SolidRead
// costs one decoding of the block; an entry behind the place reached starts the block
// again.
#pragma once
#include <stdint.h>
#include "payload/entry_content.h"
#include "payload/lzma_decoder.h"
#include "payload/payload_reader.h"

// Where an entry of a solid block lies.
struct SolidPlace {
    int32_t head, last;  // the block's first and last entries
    uint32_t offset;     // where the entry's content starts in the block's output
};
// 1 and place filled when index belongs to a solid block, else 0.
int solidPlace(const PayloadArchive& archive, int32_t index, SolidPlace* place);
// The bytes of the block's output: all its entries' contents.
uint32_t solidBlockSize(const PayloadArchive& archive, const SolidPlace& place);

struct SolidRead {
    ArchiveFeed input;  // the head's data still to decode (first: the job's context)
    const PayloadArchive* archive;
    // Told of the block's input as it is used, for progress; may be null.
    void (*advance)(void* context, uint32_t inputBytes);
    void* context;
    // The block under way (head -1: none) and its stream.
    int32_t head;
    uint32_t blockSize;
    LzmaStream* stream;
    LzmaJob job;
    uint32_t at;  // bytes of the block's output decoded so far
    // While an entry is handed over: its sink (may be null) and the CRC of its bytes.
    int handing;
    const ContentSink* sink;
    uint32_t crc;
    int refused;  // the sink said stop
};

// Ready to read entries of archive; nothing is decoded yet.
void openSolidRead(SolidRead* reader, const PayloadArchive& archive);
// Releases the stream. Closing twice is harmless.
void closeSolidRead(SolidRead* reader);
// Hands the content of index, an entry of a solid block, to sink (null: only checks
// it) in pieces of at most 256 KiB. ARCHIVE_OK when all of it was taken and its CRC-32
// equals contentCrc; ARCHIVE_BAD_ENTRY_READ when it cannot be produced (a damaged
// stream, a refusing sink, no memory, an entry of no block; for the block's last entry
// also a stream that does not end there cleanly); ARCHIVE_BAD_ENTRY_CRC when its CRC
// differs. crc, when given, gets the CRC of what was produced.
int readSolidEntry(SolidRead* reader, int32_t index, const ContentSink* sink, uint32_t* crc);

// streamEntry (payload/payload_reader.h), going on through reader when index belongs to
// a solid block and reader was opened on archive.
int streamEntryInOrder(const PayloadArchive& archive, int32_t index, const ContentSink* sink, SolidRead* reader);
