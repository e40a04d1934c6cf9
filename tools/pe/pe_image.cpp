#include "tools/pe/pe_image.h"
#include <string.h>
#include "common/little_endian.h"

namespace {

enum {
    DOS_AT_PE_OFFSET = 0x3C,
    COFF_HEADER_SIZE = 20,
    COFF_AT_SECTION_COUNT = 2,
    COFF_AT_OPTIONAL_SIZE = 16,
    PE32_MAGIC = 0x10B,
};

// v & (v - 1) clears the lowest set bit: 0x200 leaves 0, 0x300 leaves 0x200. Zero needs its own
// test.
int isPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

int readPeImage(const unsigned char* bytes, size_t size, PeImage* image, std::string* error) {
    image->bytes = bytes;
    image->size = size;
    image->sections.clear();
    // The 64 bytes also cover the offset field at 0x3C and keep the subtraction in the next check
    // from wrapping.
    if (size < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return *error = "not a Windows executable (no MZ header)", 1;
    uint32_t peAt = readLe32(bytes + DOS_AT_PE_OFFSET);
    if (peAt > size - 4 - COFF_HEADER_SIZE || memcmp(bytes + peAt, "PE\0\0", 4))
        return *error = "not a PE image (no PE signature)", 1;
    image->coffAt = peAt + 4;
    uint32_t optionalSize = readLe16(bytes + image->coffAt + COFF_AT_OPTIONAL_SIZE);
    image->optionalAt = image->coffAt + COFF_HEADER_SIZE;
    image->sectionTableAt = image->optionalAt + optionalSize;
    uint32_t count = readLe16(bytes + image->coffAt + COFF_AT_SECTION_COUNT);
    // The first test makes sure that the fixed optional header fields read below exist; the sums
    // are 64-bit so that they cannot wrap.
    if (optionalSize < PE_OPT_DIRECTORIES || (uint64_t)image->sectionTableAt + (uint64_t)count * PE_SECTION_HEADER_SIZE > size)
        return *error = "the PE headers reach outside the file", 1;
    const unsigned char* opt = bytes + image->optionalAt;
    if (readLe16(opt) != PE32_MAGIC) return *error = "not a 32-bit PE image (PE32)", 1;
    image->fileAlignment = readLe32(opt + PE_OPT_FILE_ALIGNMENT);
    image->sectionAlignment = readLe32(opt + PE_OPT_SECTION_ALIGNMENT);
    image->sizeOfHeaders = readLe32(opt + PE_OPT_SIZE_OF_HEADERS);
    image->directoryCount = readLe32(opt + PE_OPT_DIRECTORY_COUNT);
    if (!isPowerOfTwo(image->fileAlignment) || !isPowerOfTwo(image->sectionAlignment) ||
        image->sizeOfHeaders > size)
        return *error = "the PE headers have impossible alignments or sizes", 1;
    // Trusts the declared count only as far as 8-byte entries fit: an optional header of 224 bytes
    // holds (224 - 96) / 8 = 16.
    if (image->directoryCount > (optionalSize - PE_OPT_DIRECTORIES) / 8)
        image->directoryCount = (optionalSize - PE_OPT_DIRECTORIES) / 8;
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char* h = bytes + image->sectionTableAt + i * PE_SECTION_HEADER_SIZE;
        PeSection s;
        memcpy(s.name, h, 8);
        // A name of full 8 characters has no terminator in the file.
        s.name[8] = '\0';
        s.virtualSize = readLe32(h + 8);
        s.virtualAddress = readLe32(h + 12);
        s.rawSize = readLe32(h + 16);
        s.rawOffset = readLe32(h + 20);
        s.characteristics = readLe32(h + 36);
        if (s.rawSize && (s.rawOffset > size || s.rawSize > size - s.rawOffset))
            return *error = std::string("section ") + s.name + " reaches outside the file", 1;
        image->sections.push_back(s);
    }
    return 0;
}

uint32_t peDirectoryAddress(const PeImage& image, int index) {
    // The cast turns a negative index into a huge one, which fails here as well.
    if ((uint32_t)index >= image.directoryCount) return 0;
    return readLe32(image.bytes + image.optionalAt + PE_OPT_DIRECTORIES + 8 * index);
}

uint32_t peDirectorySize(const PeImage& image, int index) {
    if ((uint32_t)index >= image.directoryCount) return 0;
    return readLe32(image.bytes + image.optionalAt + PE_OPT_DIRECTORIES + 8 * index + 4);
}

int peSectionAt(const PeImage& image, uint32_t address) {
    for (size_t i = 0; i < image.sections.size(); i++) {
        const PeSection& s = image.sections[i];
        // Either size may be the larger: raw data is padded to the file alignment, while memory
        // may run on past it, filled with zeros.
        uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (address >= s.virtualAddress && address - s.virtualAddress < extent) return (int)i;
    }
    return -1;
}

size_t peFileOffset(const PeImage& image, uint32_t address, uint32_t size) {
    int i = peSectionAt(image, address);
    if (i < 0) return 0;
    const PeSection& s = image.sections[i];
    uint32_t within = address - s.virtualAddress;
    // An address in the zero-filled part has no bytes in the file. With 0x200 raw bytes, 0x20
    // bytes at 0x1F0 fail too, as only 0x10 are left.
    if (within > s.rawSize || size > s.rawSize - within) return 0;
    return (size_t)s.rawOffset + within;
}

PeChecksum startPeChecksum(uint64_t checksumAt) { return PeChecksum{0, 0, checksumAt, 0}; }

// Carries are folded at the end: a one's-complement sum may add them in any order.
void addToPeChecksum(PeChecksum* c, const unsigned char* bytes, size_t size) {
    size_t i = 0;
    if (size && (c->at & 1)) {
        uint64_t wordAt = c->at - 1;
        if (wordAt != c->checksumAt && wordAt != c->checksumAt + 2) c->sum += c->pending | (unsigned)bytes[0] << 8;
        i = 1;
    }
    uint64_t sum = 0;
    for (; i + 1 < size; i += 2) {
        uint64_t wordAt = c->at + i;
        if (wordAt != c->checksumAt && wordAt != c->checksumAt + 2) sum += bytes[i] | (unsigned)bytes[i + 1] << 8;
    }
    c->sum += sum;
    if (i < size) c->pending = bytes[i];
    c->at += size;
}

uint32_t endPeChecksum(const PeChecksum& c) {
    uint64_t sum = c.sum;
    uint64_t lastAt = c.at - 1;  // an odd length ends on a half word, its high byte zero
    if ((c.at & 1) && lastAt != c.checksumAt && lastAt != c.checksumAt + 2) sum += c.pending;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return (uint32_t)(sum + c.at);
}

uint32_t peChecksum(const unsigned char* bytes, size_t size, size_t checksumAt) {
    PeChecksum c = startPeChecksum(checksumAt);
    addToPeChecksum(&c, bytes, size);
    return endPeChecksum(c);
}
