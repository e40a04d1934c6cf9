// A large LZMA entry cut into pieces (PAYLOAD_FLAG_PIECES): independent LZMA streams,
// each of pieceSize bytes of content but the last, so that several threads can decode
// one entry. One stream cannot be shared out: each of its bytes depends on the ones
// before. The entry's data holds the streams back to back, then the stored size of
// each stream in order, then pieceSize, all 32 bits little-endian.
#pragma once
#include <stdint.h>
#include "payload/lzma_decoder.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"

enum : uint32_t {
    // What the packer cuts an LZMA content into when it is larger than LZMA_PIECED_ABOVE:
    // four pieces decoded at once fit the setup's room for windows. A piece compresses
    // about 6% worse than the same bytes inside one stream.
    LZMA_PIECE_SIZE = 2u << 20,
    LZMA_PIECED_ABOVE = 4u << 20,
    // Smallest piece a reader accepts: it bounds the table of a 4 GB entry.
    LZMA_PIECE_LEAST = 64u << 10,
};

// The table of a pieced entry, read and checked; an entry of one stream is one piece.
struct LzmaPieces {
    uint32_t pieceSize, count;
    uint32_t* starts;  // count + 1 offsets into the entry's data: each stream's start, then the table's
};

// 1 for a record of a pieced entry (its data of its own or named).
inline int isPiecedLzma(const PayloadEntryHeader& e) { return e.flags == (PAYLOAD_FLAG_LZMA | PAYLOAD_FLAG_PIECES); }
// The bytes of the table for an entry of unpackedSize bytes in pieces of pieceSize.
inline uint32_t piecesTableSize(uint32_t unpackedSize, uint32_t pieceSize) {
    return 4 * ((unpackedSize + pieceSize - 1) / pieceSize) + 4;
}
// Reads the table of e: 1 when it holds together with e's sizes (every stream large
// enough for LZMA's header and able to give its piece, the streams and the table filling
// storedSize exactly), 0 when not, when memory fails or the archive's source does.
int readLzmaPieces(const PayloadArchive& archive, const PayloadEntryHeader& e, LzmaPieces* pieces);
void freeLzmaPieces(LzmaPieces* pieces);
// The content bytes of piece k.
inline uint32_t pieceContentSize(const LzmaPieces& p, const PayloadEntryHeader& e, uint32_t k) {
    return k + 1 < p.count ? p.pieceSize : e.unpackedSize - k * p.pieceSize;
}

// Decodes stream k of e, its pieceContentSize bytes, as job asks. job.context points
// at a structure whose first member is an ArchiveFeed (payload/entry_content.h) with
// its advance and context set: it is made to read the stream's bytes, and job.more to
// take them. 1 when the stream gave exactly the piece and ended cleanly.
int decodeLzmaPiece(const PayloadArchive& archive, const PayloadEntryHeader& e, const LzmaPieces& pieces, uint32_t k,
                    LzmaJob job);

// Where the threads decoding pieces beside the caller find memory for their rooms:
// take answers 1 when bytes more may be used now (without waiting), give hands them back.
struct PieceRooms {
    int (*take)(void* context, uint32_t bytes);
    void (*give)(void* context, uint32_t bytes);
    void* context;
};

// Hands the content of the pieced entry e to sink in order, in pieces of at most 256 KiB,
// decoding up to threads pieces at once, each thread into a room of one piece: the
// calling thread always (its room is the caller's to count), every other one only when
// rooms (may be null) grants it its room. 0 when all of it was taken and its CRC-32
// equals contentCrc; 1 when it cannot be produced, the sink stopped, or the CRC differs.
int streamPiecedEntry(const PayloadArchive& archive, const PayloadEntryHeader& e, const ContentSink* sink,
                      unsigned threads, const PieceRooms* rooms);
