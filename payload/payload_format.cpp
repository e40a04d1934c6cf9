#include "payload/payload_format.h"

const char payloadMagic[PAYLOAD_MAGIC_LENGTH + 1] = "_JovSetup!";

void decodeArchiveHeader(const unsigned char* p, PayloadArchiveHeader* header) {
    header->formatVersion = readLe16(p + ARCHIVE_AT_VERSION);
    header->archiveSize = readLe32(p + ARCHIVE_AT_SIZE);
    header->archiveCrc = readLe32(p + ARCHIVE_AT_CRC);
    header->entryCount = readLe32(p + ARCHIVE_AT_ENTRY_COUNT);
    header->directoryOffset = readLe32(p + ARCHIVE_AT_DIRECTORY_OFFSET);
    header->directorySize = readLe32(p + ARCHIVE_AT_DIRECTORY_SIZE);
    bool compressible = header->formatVersion >= 2;
    header->directoryMethod = compressible ? readLe16(p + ARCHIVE_AT_DIRECTORY_METHOD) : 0;
    header->directoryUnpackedSize = compressible ? readLe32(p + ARCHIVE_AT_DIRECTORY_UNPACKED) : 0;
    header->directoryCrc = compressible ? readLe32(p + ARCHIVE_AT_DIRECTORY_CRC) : 0;
}

void decodeEntryHeader(const unsigned char* p, PayloadEntryHeader* entry) {
    entry->headerOffset = readLe32(p + ENTRY_AT_HEADER_OFFSET);
    entry->headerLength = readLe32(p + ENTRY_AT_HEADER_LENGTH);
    entry->stage = readLe32(p + ENTRY_AT_STAGE);
    entry->contentCrc = readLe32(p + ENTRY_AT_CONTENT_CRC);
    entry->storedSize = readLe32(p + ENTRY_AT_STORED_SIZE);
    entry->unpackedSize = readLe32(p + ENTRY_AT_UNPACKED_SIZE);
    entry->fileTime = readLe64(p + ENTRY_AT_FILE_TIME);
    entry->sharedWith = readLe32(p + ENTRY_AT_SHARED_WITH);
    entry->flags = readLe16(p + ENTRY_AT_FLAGS);
    entry->nameLength = readLe16(p + ENTRY_AT_NAME_LENGTH);
    entry->name = (const char*)(p + ENTRY_AT_NAME);
    entry->dataOffset = entry->headerOffset + entry->headerLength;
}

void encodeEntryHeader(unsigned char* p, const PayloadEntryHeader& entry) {
    memset(p, 0, PAYLOAD_ENTRY_FIXED_SIZE);
    writeLe32(p + ENTRY_AT_HEADER_OFFSET, entry.headerOffset);
    writeLe32(p + ENTRY_AT_HEADER_LENGTH, entry.headerLength);
    writeLe32(p + ENTRY_AT_STAGE, entry.stage);
    writeLe32(p + ENTRY_AT_CONTENT_CRC, entry.contentCrc);
    writeLe32(p + ENTRY_AT_STORED_SIZE, entry.storedSize);
    writeLe32(p + ENTRY_AT_UNPACKED_SIZE, entry.unpackedSize);
    writeLe64(p + ENTRY_AT_FILE_TIME, entry.fileTime);
    writeLe32(p + ENTRY_AT_SHARED_WITH, entry.sharedWith);
    writeLe16(p + ENTRY_AT_FLAGS, entry.flags);
    writeLe16(p + ENTRY_AT_NAME_LENGTH, entry.nameLength);
    memcpy(p + ENTRY_AT_NAME, entry.name, entry.nameLength);
}
