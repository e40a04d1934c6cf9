// Read-only access to a payload archive held in one memory block of known size.
// No operation reads outside [base, base + size), whatever the archive says.
#pragma once
#include <stdint.h>
#include <stddef.h>

struct PayloadArchive {
    const unsigned char* base;  // first byte of the archive
    uint32_t size;              // bytes readable at base (the resource size)
    uint32_t directoryGood;     // 1 when header and directory lie inside the block
};

// Callbacks of validateArchive: position out of total, in the units the caller shows.
struct ProgressSink {
    void (*report)(void* context, uint32_t position, uint32_t total);
    void* context;
};

enum { READ_APPEND_NUL = 1 };

// 0 when block starts with the magic and a known format version, else 1.
int openArchive(PayloadArchive* archive, const void* block, uint32_t size);

int32_t countEntries(const PayloadArchive& archive, int32_t stage);
int32_t findEntry(const PayloadArchive& archive, int32_t stage, const char* name);
int32_t nthEntry(const PayloadArchive& archive, int32_t stage, int32_t n);
int entryInfo(const PayloadArchive& archive, int32_t index, const char** name,
              uint32_t* unpackedSize, uint16_t* flags, uint64_t* fileTime);
int32_t entryStage(const PayloadArchive& archive, int32_t index);
const unsigned char* entryDataInPlace(const PayloadArchive& archive, int32_t index,
                                      uint32_t* storedSize);
unsigned char* readEntry(const PayloadArchive& archive, int32_t index, uint32_t* size,
                         unsigned options, int* crcOk);
void freeEntryData(unsigned char* data);
int verifyEntry(const PayloadArchive& archive, int32_t index);
const char* propertyText(const PayloadArchive& archive, int32_t stage, const char* name);
int32_t parseStageNumber(const char* text);
uint32_t requiredInstallSize(const PayloadArchive& archive, int32_t controlStage);
int validateArchive(const PayloadArchive& archive, const ProgressSink* sink);
