// A 32-bit PE image (PE32) read in place: the headers, the section table and the data
// directories, as the PE/COFF format lays them out.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

enum {
    PE_COFF_SYMBOL_TABLE = 8,       // in the COFF file header: file offset of the symbol table
    PE_DIRECTORY_RESOURCES = 2,
    PE_DIRECTORY_CERTIFICATES = 4,  // a file offset, not an address
    PE_DIRECTORY_DEBUG = 6,
    PE_SECTION_HEADER_SIZE = 40,
    PE_SCN_CODE = 0x00000020,
    PE_SCN_INITIALIZED_DATA = 0x00000040,
    PE_SCN_DISCARDABLE = 0x02000000,
};

struct PeSection {
    char name[9];
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset, characteristics;
};

struct PeImage {
    const unsigned char* bytes;
    size_t size;
    uint32_t coffAt;           // the COFF file header, after "PE\0\0"
    uint32_t optionalAt;       // the optional header
    uint32_t sectionTableAt;
    uint32_t sizeOfHeaders;
    uint32_t fileAlignment, sectionAlignment;
    uint32_t directoryCount;
    std::vector<PeSection> sections;
};

// Reads the headers of the image in bytes (which must outlive image). 0 on success;
// 1 with error set when it is not a PE32 image or a header reaches outside the file.
int readPeImage(const unsigned char* bytes, size_t size, PeImage* image, std::string* error);

// Field offsets inside the optional header of a PE32 image.
enum {
    PE_OPT_SIZE_OF_CODE = 4,
    PE_OPT_SIZE_OF_INITIALIZED_DATA = 8,
    PE_OPT_SECTION_ALIGNMENT = 32,
    PE_OPT_FILE_ALIGNMENT = 36,
    PE_OPT_SIZE_OF_IMAGE = 56,
    PE_OPT_SIZE_OF_HEADERS = 60,
    PE_OPT_CHECKSUM = 64,
    PE_OPT_DIRECTORY_COUNT = 92,
    PE_OPT_DIRECTORIES = 96,
};

uint32_t peDirectoryAddress(const PeImage& image, int index);
uint32_t peDirectorySize(const PeImage& image, int index);
// The file offset of size bytes at address, inside one section's raw data; 0 when
// they are not all there.
size_t peFileOffset(const PeImage& image, uint32_t address, uint32_t size);
// The index of the section holding address, -1 for none.
int peSectionAt(const PeImage& image, uint32_t address);

// The image checksum of the optional header: 16-bit one's-complement sum of the file
// with the checksum field taken as zero, plus the file's length.
uint32_t peChecksum(const unsigned char* bytes, size_t size, size_t checksumAt);
// The same over a file given in pieces, in order: for a file never held whole.
struct PeChecksum {
    uint64_t sum;
    uint64_t at;         // bytes taken so far
    uint64_t checksumAt;
    unsigned pending;    // the low byte of a word whose high byte is still to come
};
PeChecksum startPeChecksum(uint64_t checksumAt);
void addToPeChecksum(PeChecksum* c, const unsigned char* bytes, size_t size);
uint32_t endPeChecksum(const PeChecksum& c);

inline uint32_t alignUp(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}
