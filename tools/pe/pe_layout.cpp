#include "tools/pe/pe_layout.h"
#include <string.h>
#include <algorithm>
#include "common/little_endian.h"

namespace {

enum { DEBUG_ENTRY_SIZE = 28, MAX_FILE_ALIGNMENT = 0x10000 };  // the format's bound

uint64_t alignUp64(uint64_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Where the parts of the old file go in the new one. Old parts: the headers from 0 to
// headersEnd, each section's file space from its raw offset (copied bytes of it), and
// the tail from sectionsEnd to tailEnd (symbols, whatever the linker put after the
// sections; a signature after it is dropped).
struct FilePlan {
    int replaced;
    uint32_t alignment;
    uint32_t headersEnd, newHeaders;
    uint32_t sectionsEnd, tailEnd, newTail;
    std::vector<uint32_t> copied, newRaw, newAt;
    uint64_t total;
};

int planFile(const PeImage& image, int replaced, size_t contentSize, uint32_t fileAlignment, FilePlan* p,
             std::string* error) {
    const std::vector<PeSection>& sections = image.sections;
    if (image.size > UINT32_MAX) return *error = "the program passes 4 GB", 1;
    p->replaced = replaced;
    // Both are powers of two, so the new alignment is a multiple of the old one and an
    // old section's file space fits in its new one.
    p->alignment = std::max(image.fileAlignment, std::min(fileAlignment, image.sectionAlignment));
    if (p->alignment > MAX_FILE_ALIGNMENT) return *error = "the program's file alignment is above 64 KB", 1;
    uint64_t headersEnd = std::max<uint64_t>(image.sizeOfHeaders,
                                             image.sectionTableAt + sections.size() * PE_SECTION_HEADER_SIZE);
    p->headersEnd = (uint32_t)headersEnd;  // both lie inside the file: readPeImage checked them
    uint64_t sectionsEnd = headersEnd;
    uint64_t at = alignUp64(headersEnd, p->alignment);
    if (at > UINT32_MAX) return *error = "the program would pass 4 GB", 1;
    p->newHeaders = (uint32_t)at;
    p->copied.assign(sections.size(), 0);
    p->newRaw.assign(sections.size(), 0);
    p->newAt.assign(sections.size(), 0);
    for (size_t i = 0; i < sections.size(); i++) {
        const PeSection& s = sections[i];
        // The linker may leave the raw size unaligned; the section's file space runs to
        // the next alignment all the same.
        if (s.rawSize) {
            p->copied[i] = (uint32_t)std::min<uint64_t>(alignUp64(s.rawSize, image.fileAlignment), image.size - s.rawOffset);
            sectionsEnd = std::max<uint64_t>(sectionsEnd, (uint64_t)s.rawOffset + p->copied[i]);
        }
        uint64_t raw = alignUp64((int)i == replaced ? contentSize : s.rawSize, p->alignment);
        if (raw > UINT32_MAX - at) return *error = "the program would pass 4 GB", 1;
        p->newRaw[i] = (uint32_t)raw;
        p->newAt[i] = raw ? (uint32_t)at : 0;
        at += raw;
    }
    p->sectionsEnd = (uint32_t)sectionsEnd;
    p->tailEnd = (uint32_t)image.size;
    uint32_t certificatesAt = peDirectoryAddress(image, PE_DIRECTORY_CERTIFICATES);
    uint32_t certificatesSize = peDirectorySize(image, PE_DIRECTORY_CERTIFICATES);
    if (certificatesSize) {
        if (certificatesAt < sectionsEnd || (uint64_t)certificatesAt + certificatesSize != image.size)
            return *error = "the program's signature is not at the end of the file", 1;
        p->tailEnd = certificatesAt;
    }
    if (p->tailEnd - p->sectionsEnd > UINT32_MAX - at) return *error = "the program would pass 4 GB", 1;
    p->newTail = (uint32_t)at;
    p->total = at + (p->tailEnd - p->sectionsEnd);
    return 0;
}

// The new file offset of old file offset at; 0 when nothing copied holds it (the
// replaced section's old contents, space between sections, a signature).
uint32_t movedOffset(const PeImage& image, const FilePlan& p, uint32_t at) {
    if (at < p.headersEnd) return at;
    for (size_t i = 0; i < image.sections.size(); i++) {
        uint32_t from = image.sections[i].rawOffset;
        if ((int)i != p.replaced && at >= from && at - from < p.copied[i]) return p.newAt[i] + (at - from);
    }
    if (at >= p.sectionsEnd && at < p.tailEnd) return p.newTail + (at - p.sectionsEnd);
    return 0;
}

void appendPadded(std::vector<unsigned char>* out, const unsigned char* bytes, size_t size, size_t end) {
    out->insert(out->end(), bytes, bytes + size);
    out->resize(end, 0);
}

}  // namespace

int relayoutPeImage(const PeImage& image, int r, int directory, const std::vector<unsigned char>& content,
                    uint32_t fileAlignment, std::vector<unsigned char>* out, std::string* error, PeGap* gap) {
    const PeSection& rs = image.sections[r];
    uint32_t gapSize = gap ? gap->size : 0;
    uint64_t contentSize = (uint64_t)content.size() + gapSize;
    if (contentSize > 0x7FFFFFFF - (uint64_t)rs.virtualAddress)
        return *error = std::string("section ") + rs.name + " would pass 2 GB", 1;
    // Only sections that nothing addresses from code may move in memory: relocations
    // and the discardable ones (debug information).
    for (size_t i = r + 1; i < image.sections.size(); i++) {
        const PeSection& s = image.sections[i];
        if (!(s.characteristics & PE_SCN_DISCARDABLE) && strcmp(s.name, ".reloc"))
            return *error = std::string("section ") + s.name + " after " + rs.name + " cannot move", 1;
    }
    for (size_t i = 0; i < (size_t)r; i++)
        if (image.sections[i].virtualAddress > rs.virtualAddress) return *error = "the sections are not in address order", 1;
    uint32_t oldNext = alignUp(rs.virtualAddress + rs.virtualSize, image.sectionAlignment);
    uint32_t newNext = alignUp(rs.virtualAddress + (uint32_t)contentSize, image.sectionAlignment);
    uint32_t addressDelta = newNext - oldNext;  // modulo 2^32: the section may shrink
    if (r + 1 < (int)image.sections.size() && image.sections[r + 1].virtualAddress < oldNext)
        return *error = std::string("the section after ") + rs.name + " overlaps it in memory", 1;
    FilePlan plan;
    if (planFile(image, r, (size_t)contentSize, fileAlignment, &plan, error)) return 1;

    out->clear();
    out->reserve(plan.total - gapSize);
    appendPadded(out, image.bytes, plan.headersEnd, plan.newHeaders);
    uint32_t gapAt = plan.newAt[r] + (uint32_t)content.size();
    for (size_t i = 0; i < image.sections.size(); i++) {
        if (!plan.newRaw[i]) continue;
        size_t end = (size_t)plan.newAt[i] + plan.newRaw[i];
        if ((int)i == r) appendPadded(out, content.data(), content.size(), end - gapSize);
        else appendPadded(out, image.bytes + image.sections[i].rawOffset, plan.copied[i], end - gapSize * (i > (size_t)r));
    }
    if (plan.tailEnd > plan.sectionsEnd)
        out->insert(out->end(), image.bytes + plan.sectionsEnd, image.bytes + plan.tailEnd);
    if (gap) gap->at = gapAt;

    unsigned char* o = out->data();
    unsigned char* opt = o + image.optionalAt;
    writeLe32(opt + PE_OPT_FILE_ALIGNMENT, plan.alignment);
    writeLe32(opt + PE_OPT_SIZE_OF_HEADERS, plan.newHeaders);
    uint32_t codeDelta = 0, dataDelta = 0, imageEnd = 0;  // modulo 2^32 like the address delta
    for (size_t i = 0; i < image.sections.size(); i++) {
        const PeSection& s = image.sections[i];
        unsigned char* h = o + image.sectionTableAt + i * PE_SECTION_HEADER_SIZE;
        uint32_t virtualSize = (int)i == r ? (uint32_t)contentSize : s.virtualSize;
        uint32_t address = (int)i > r ? s.virtualAddress + addressDelta : s.virtualAddress;
        writeLe32(h + 8, virtualSize);
        writeLe32(h + 12, address);
        writeLe32(h + 16, plan.newRaw[i]);
        writeLe32(h + 20, plan.newAt[i]);
        uint32_t grown = plan.newRaw[i] - (uint32_t)alignUp64(s.rawSize, image.fileAlignment);
        if (s.characteristics & PE_SCN_CODE) codeDelta += grown;
        if (s.characteristics & PE_SCN_INITIALIZED_DATA) dataDelta += grown;
        imageEnd = std::max(imageEnd, alignUp(address + virtualSize, image.sectionAlignment));
    }
    writeLe32(opt + PE_OPT_SIZE_OF_IMAGE, imageEnd);
    writeLe32(opt + PE_OPT_SIZE_OF_CODE, readLe32(opt + PE_OPT_SIZE_OF_CODE) + codeDelta);
    writeLe32(opt + PE_OPT_SIZE_OF_INITIALIZED_DATA, readLe32(opt + PE_OPT_SIZE_OF_INITIALIZED_DATA) + dataDelta);
    for (uint32_t d = 0; d < image.directoryCount; d++) {
        unsigned char* entry = opt + PE_OPT_DIRECTORIES + 8 * d;
        uint32_t at = readLe32(entry);
        if (d == PE_DIRECTORY_CERTIFICATES) writeLe32(entry, 0), writeLe32(entry + 4, 0);
        else if ((int)d == directory) writeLe32(entry + 4, (uint32_t)contentSize);
        else if (readLe32(entry + 4) && peSectionAt(image, at) > r) writeLe32(entry, at + addressDelta);
    }
    unsigned char* symbols = o + image.coffAt + PE_COFF_SYMBOL_TABLE;
    if (readLe32(symbols)) {
        uint32_t moved = movedOffset(image, plan, readLe32(symbols));
        if (!moved) return *error = "the symbol table lies outside the program's sections", 1;
        writeLe32(symbols, moved);
    }
    // Debug directory entries name their data by address and by file offset: both follow.
    uint32_t debugSize = peDirectorySize(image, PE_DIRECTORY_DEBUG);
    uint32_t debugAddress = peDirectoryAddress(image, PE_DIRECTORY_DEBUG);
    size_t debugAt = debugSize ? peFileOffset(image, debugAddress, debugSize) : 0;
    int debugSection = debugAt ? peSectionAt(image, debugAddress) : r;
    for (uint32_t at = 0; debugSection != r && at + DEBUG_ENTRY_SIZE <= debugSize; at += DEBUG_ENTRY_SIZE) {
        const PeSection& s = image.sections[debugSection];
        uint32_t fileAt = plan.newAt[debugSection] + (debugAddress - s.virtualAddress) + at;
        unsigned char* e = o + (fileAt >= gapAt ? fileAt - gapSize : fileAt);
        uint32_t address = readLe32(e + 20), offset = readLe32(e + 24);
        if (address && peSectionAt(image, address) > r) writeLe32(e + 20, address + addressDelta);
        if (!offset) continue;
        uint32_t moved = movedOffset(image, plan, offset);
        if (!moved) return *error = "debug data lies outside the program's sections", 1;
        writeLe32(e + 24, moved);
    }
    if (!gapSize) writeLe32(opt + PE_OPT_CHECKSUM, peChecksum(o, out->size(), image.optionalAt + PE_OPT_CHECKSUM));
    return 0;
}
