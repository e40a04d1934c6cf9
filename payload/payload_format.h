// Byte layout of the payload archive, shared by the reader and the packer.
// All integers are little-endian; offsets count from the archive's first byte.
#pragma once
#include <stdint.h>
#include <string.h>

#include "common/little_endian.h"

enum {
    PAYLOAD_MAGIC_LENGTH = 10,
    PAYLOAD_FORMAT_VERSION = 2,        // highest version this reader understands
    PAYLOAD_FORMAT_PLAIN = 1,          // what the packer writes unless asked for more
    PAYLOAD_HEADER_SIZE = 42,          // archive header; the first entry follows it
    PAYLOAD_CRC_START = 22,            // archiveCrc covers [22, archiveSize)
    PAYLOAD_ENTRY_FIXED_SIZE = 40,     // entry header without its name
    PAYLOAD_MAX_NAME_LENGTH = 255,     // name bytes without the NUL
    PAYLOAD_FLAG_STORED = 0,
    PAYLOAD_FLAG_DEFLATED = 1,
    // From version 2 on:
    PAYLOAD_FLAG_LZMA = 2,             // an LZMA stream (payload/lzma_decoder.h)
    // Added to the method: the entry's content is that of the earlier entry whose index
    // is in sharedWith, with the same method, sizes and CRC; it has no data of its own.
    PAYLOAD_FLAG_SHARED = 0x100,
    // Added to LZMA: the entry belongs to a solid block, one LZMA stream of the contents
    // of several entries of one stage back to back, in index order (other entries may lie
    // between them). The block's first entry, its head, holds the stream: its headerOffset
    // and storedSize name it, and its sharedWith names the block's last entry (itself
    // when it is alone). Each later member has no data of its own: its sharedWith names
    // the head, its headerOffset is where its content starts in the block's output, and
    // its storedSize is 0.
    PAYLOAD_FLAG_SOLID = 0x200,
    // Added to LZMA, never with SOLID: the content is cut into pieces, each an LZMA stream
    // of its own (payload/lzma_pieces.h), so that one large entry decodes on several threads.
    PAYLOAD_FLAG_PIECES = 0x400,
    // Added to LZMA, for an entry of at most PAYLOAD_X86_MOST bytes outside solid blocks:
    // the stream holds the content after the x86 branch conversion (payload/x86_branches.h),
    // which the reader undoes on the whole content before its CRC.
    PAYLOAD_FLAG_X86 = 0x800,
};
enum { PAYLOAD_X86_MOST = 1 << 20 };  // the packer's piece: such entries are decoded whole

// Version 2 keeps no copy of the headers in the entry area: it holds the entries' data
// alone, back to back, and a directory record's headerOffset is where its data starts.
// A record that shares an earlier entry's data names that data's place.
//
// Version 2 may also compress its directory: the records, back to back as always, are
// then one stream of directoryMethod (PAYLOAD_FLAG_DEFLATED; 0 keeps them as they are)
// that unpacks to directoryUnpackedSize bytes whose CRC-32 is directoryCrc. The method's field lies before archiveCrc's range: a wrong one fails the
// directory's own CRC. Version 1 leaves the three fields reserved.
enum { PAYLOAD_MAX_DIRECTORY = 64 << 20 };  // unpacked; more than a million records

extern const char payloadMagic[PAYLOAD_MAGIC_LENGTH + 1];  // "_JovSetup!"

// Field offsets of the archive header.
enum {
    ARCHIVE_AT_VERSION = 10,
    ARCHIVE_AT_DIRECTORY_METHOD = 12,  // version 2
    ARCHIVE_AT_SIZE = 14,
    ARCHIVE_AT_CRC = 18,
    ARCHIVE_AT_ENTRY_COUNT = 22,
    ARCHIVE_AT_DIRECTORY_OFFSET = 26,
    ARCHIVE_AT_DIRECTORY_SIZE = 30,    // as it is stored
    ARCHIVE_AT_DIRECTORY_UNPACKED = 34,  // version 2
    ARCHIVE_AT_DIRECTORY_CRC = 38,       // version 2
};

// Field offsets of an entry header.
enum {
    ENTRY_AT_HEADER_OFFSET = 0,
    ENTRY_AT_HEADER_LENGTH = 4,
    ENTRY_AT_STAGE = 8,
    ENTRY_AT_CONTENT_CRC = 12,
    ENTRY_AT_STORED_SIZE = 16,
    ENTRY_AT_UNPACKED_SIZE = 20,
    ENTRY_AT_FILE_TIME = 24,
    ENTRY_AT_SHARED_WITH = 32,         // version 2; reserved (0) in version 1
    ENTRY_AT_FLAGS = 36,
    ENTRY_AT_NAME_LENGTH = 38,
    ENTRY_AT_NAME = 40,
};

struct PayloadArchiveHeader {
    uint16_t formatVersion;
    uint32_t archiveSize;
    uint32_t archiveCrc;
    uint32_t entryCount;
    uint32_t directoryOffset;
    uint32_t directorySize;
    // 0 in version 1 whatever the bytes say.
    uint16_t directoryMethod;
    uint32_t directoryUnpackedSize;
    uint32_t directoryCrc;
};

struct PayloadEntryHeader {
    uint32_t headerOffset;
    uint32_t headerLength;
    uint32_t stage;
    uint32_t contentCrc;
    uint32_t storedSize;
    uint32_t unpackedSize;
    uint64_t fileTime;  // FILETIME, 0 for none
    // With PAYLOAD_FLAG_SHARED: the index whose data this entry names; in a record handed
    // out by the reader, ENTRY_NOT_SHARED when it has data of its own.
    uint32_t sharedWith;
    uint16_t flags;
    uint16_t nameLength;  // with the NUL
    const char* name;     // points into the decoded bytes
    // Where the entry's data lies. Not a field of the header: set by decoding to the
    // place after the header (as in version 1), and by the reader's lookups to the place
    // the archive's version gives (with PAYLOAD_FLAG_SHARED then taken off flags).
    uint32_t dataOffset;
};
const uint32_t ENTRY_NOT_SHARED = 0xFFFFFFFFu;


// Decodes the fixed fields of an archive header: p holds PAYLOAD_HEADER_SIZE bytes.
void decodeArchiveHeader(const unsigned char* p, PayloadArchiveHeader* header);
// Decodes an entry header whose fixed part p holds PAYLOAD_ENTRY_FIXED_SIZE bytes;
// name is set to p + 40 and is not checked.
void decodeEntryHeader(const unsigned char* p, PayloadEntryHeader* entry);
// Writes an entry header (40 bytes plus name and NUL) to p.
void encodeEntryHeader(unsigned char* p, const PayloadEntryHeader& entry);
