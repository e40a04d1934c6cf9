// Read-only access to a payload archive held in one memory block of known size.
// No operation reads outside [base, base + size), whatever the archive says.
#pragma once
#include <stdint.h>
#include <stddef.h>

// Another way to the same archive's bytes, such as the setup's own file: copies length
// bytes from archive offset at into buffer and answers 0, or anything else when it
// cannot. Reading there leaves the block's pages untouched, so memory stays bounded
// however large the archive.
struct ArchiveSource {
    int (*read)(void* context, uint32_t at, void* buffer, uint32_t length);
    void* context;
};

struct PayloadArchive {
    const unsigned char* base;  // first byte of the archive
    uint32_t size;              // bytes readable at base (the resource size)
    // The entries' data and the archive CRC's bytes come from here when read is set;
    // the header, directory, names and in-place data always come from the block.
    ArchiveSource source;
    uint32_t directoryGood;     // 1 when header and directory lie inside the block
    uint32_t layoutFault;       // ArchiveFault: why openArchive refused it, or ARCHIVE_OK
    uint32_t formatVersion;
    // The directory's index, built once by openArchive so that no lookup walks the
    // directory: entryCount records, each list holding every index once.
    uint32_t entryCount;
    // The directory's records: in the block, or unpacked by openArchive when the archive
    // stores its directory compressed (unpackedDirectory, owned here, else null).
    const unsigned char* records;
    unsigned char* unpackedDirectory;
    uint32_t* recordOffsets;  // where the record of each index starts, from records
    uint32_t* byStage;        // indexes by stage, then index
    uint32_t* byName;         // indexes by name (ASCII letters folded), then index
    uint32_t* byStageName;    // indexes by stage, then name, then index
    uint32_t* dataOffsets;    // where the data of each index lies, shared data resolved
};

// Callbacks of validateArchive: position out of total, in the units the caller shows.
struct ProgressSink {
    void (*report)(void* context, uint32_t position, uint32_t total);
    void* context;
};

enum { READ_APPEND_NUL = 1 };

// 0 when block starts with the magic and a known format version and the index could
// be built, else 1. When the header, directory or an entry's data would reach outside
// the block, a compressed directory does not unpack to its size and CRC, or an entry
// names data it cannot share, the archive still opens but directoryGood is 0 and
// layoutFault says why: lookups find nothing and validation fails. The block must not change while it is open (the index holds its
// names in order); an opened archive is released with closeArchive.
int openArchive(PayloadArchive* archive, const void* block, uint32_t size);
// Releases the index; the archive then finds nothing. Closing twice is harmless.
void closeArchive(PayloadArchive* archive);
// From now on the entries' contents (readEntry, streamEntry, the check) are read
// through source. 0 when the source gives the block's header and directory byte for
// byte; otherwise 1, and the archive keeps reading its block. Call it before the
// archive is shared among threads.
//
// Why the header and directory, and no more: the block answers the lookups and the
// source is what the check verifies and the copy installs. With the same header
// (archiveCrc) and directory (every entry's place, sizes and contentCrc) the check holds
// the source's bytes to the CRCs that describe the block's, so a source that differs
// from the block anywhere else fails the check, as a damaged block would, and nothing
// is installed; one with another directory, such as another build under the same name,
// is never used. Reading the whole source here would touch every byte twice.
int readArchiveThrough(PayloadArchive* archive, const ArchiveSource& source);

int32_t countEntries(const PayloadArchive& archive, int32_t stage);
int32_t findEntry(const PayloadArchive& archive, int32_t stage, const char* name);
int32_t nthEntry(const PayloadArchive& archive, int32_t stage, int32_t n);
int entryInfo(const PayloadArchive& archive, int32_t index, const char** name,
              uint32_t* unpackedSize, uint16_t* flags, uint64_t* fileTime);
int32_t entryStage(const PayloadArchive& archive, int32_t index);
// The whole directory record of index (payload/payload_format.h); 0 if there is none.
struct PayloadEntryHeader;
int entryRecord(const PayloadArchive& archive, int32_t index, PayloadEntryHeader* record);
// 1 when a record handed out by the reader names the data of an earlier entry.
int sharesData(const PayloadEntryHeader& record);
// Every directory record in order, in one pass:
//   for (DirectoryWalk w = beginDirectoryWalk(a); nextDirectoryRecord(a, &w, &record);) ...
struct DirectoryWalk {
    uint32_t at;    // offset of the next record
    uint32_t left;  // records still to come
};
DirectoryWalk beginDirectoryWalk(const PayloadArchive& archive);
int nextDirectoryRecord(const PayloadArchive& archive, DirectoryWalk* walk, PayloadEntryHeader* record);
const unsigned char* entryDataInPlace(const PayloadArchive& archive, int32_t index,
                                      uint32_t* storedSize);
unsigned char* readEntry(const PayloadArchive& archive, int32_t index, uint32_t* size,
                         unsigned options, int* crcOk);
void freeEntryData(unsigned char* data);
int verifyEntry(const PayloadArchive& archive, int32_t index);
// Takes an entry's content in order: answers 0 to go on, anything else stops the read.
struct ContentSink {
    int (*take)(void* context, const unsigned char* piece, uint32_t length);
    void* context;
};
// Hands the content of index to sink (null: only checks it) as it is produced, in
// pieces of at most 256 KiB (a stored entry's in place unless the archive reads
// through a source), so memory stays small whatever its size. 0 when all of it was taken and its CRC-32
// equals contentCrc; 1 when the entry is missing or unreadable, the sink stopped, or
// the CRC differs (the sink has then taken content that is wrong). An entry of a solid
// block is decoded from its block's start: payload/solid_read.h reads them in turn.
int streamEntry(const PayloadArchive& archive, int32_t index, const ContentSink* sink);
const char* propertyText(const PayloadArchive& archive, int32_t stage, const char* name);
int32_t parseStageNumber(const char* text);
uint32_t requiredInstallSize(const PayloadArchive& archive, int32_t controlStage);
// The length of the longest name that the copy stages and the folder stage put below
// the installation folder (properties left out); 0 when there is none.
uint32_t longestInstalledName(const PayloadArchive& archive, int32_t controlStage);
// The size of the copy stages' files (properties left out) in kilobytes, rounded up;
// 0 when the control stage names no copy stages.
uint32_t installedKilobytes(const PayloadArchive& archive, int32_t controlStage);
int validateArchive(const PayloadArchive& archive, const ProgressSink* sink);

// What is wrong with an archive, for tools that name the fault.
enum ArchiveFault {
    ARCHIVE_OK = 0,
    ARCHIVE_BAD_MAGIC,        // no "_JovSetup!" at the start
    ARCHIVE_BAD_VERSION,      // formatVersion above the one understood
    ARCHIVE_BAD_BOUNDS,       // header, directory or an entry reaches outside the block
    ARCHIVE_BAD_CRC,          // archiveCrc differs from the bytes
    ARCHIVE_BAD_ENTRY_READ,   // an entry cannot be read (flags, sizes, inflate)
    ARCHIVE_BAD_ENTRY_CRC,    // an entry reads but its CRC differs
    ARCHIVE_BAD_READ,         // the archive's source failed to give the bytes of its CRC
    ARCHIVE_BAD_SHARED,       // an entry names data that is not an earlier entry's like it
    ARCHIVE_BAD_SOLID,        // the records of a solid block do not hold together
    ARCHIVE_BAD_DIRECTORY,    // a compressed directory does not unpack to its size and CRC
};

struct ArchiveCheck {
    int fault;            // ArchiveFault
    int32_t entry;        // the entry at fault, -1 for the archive as a whole
    uint32_t storedCrc;   // with the CRC faults: the CRC recorded ...
    uint32_t actualCrc;   // ... and the CRC of the bytes
};

// validateArchive with the reason: fills check and answers 1 when the archive passes.
int checkArchive(const PayloadArchive& archive, const ProgressSink* sink, ArchiveCheck* check);
