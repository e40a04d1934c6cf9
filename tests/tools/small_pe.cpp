/*
 * Fills a zeroed 0x800-byte buffer with the headers, section table and section bytes of a PE32
 * image, then appends a symbol table and, if asked, 24 bytes in the place of certificates. Header
 * fields are written through pointers into the buffer, so those writes come before the first
 * append, which may move the storage. The offsets handed back tell a test where the .reloc and
 * symbol bytes lie.
 */
#include "tests/tools/small_pe.h"
#include <string.h>
#include "common/little_endian.h"

namespace {

// Writes the used fields of one 40-byte section header; the others stay zero from the caller's
// buffer. name is copied without its terminator and must fit in 8 bytes, since the virtual size
// starts at offset 8.
void section(unsigned char* h, const char* name, uint32_t vsize, uint32_t va, uint32_t rsize, uint32_t roff,
             uint32_t characteristics) {
    memcpy(h, name, strlen(name));
    writeLe32(h + 8, vsize);
    writeLe32(h + 12, va);
    writeLe32(h + 16, rsize);
    writeLe32(h + 20, roff);
    writeLe32(h + 36, characteristics);
}

}  // namespace

SmallPe makeSmallPe(int signedAtEnd, const char* lastName, uint32_t lastCharacteristics) {
    SmallPe pe;
    std::vector<unsigned char>& b = pe.bytes;
    b.assign(0x800, 0);
    b[0] = 'M', b[1] = 'Z';
    writeLe32(&b[0x3C], 0x40);
    memcpy(&b[0x40], "PE\0\0", 4);
    unsigned char* coff = &b[0x44];
    writeLe16(coff, 0x14C);
    writeLe16(coff + 2, 3);
    writeLe16(coff + 16, 224);
    writeLe16(coff + 18, 0x102);
    unsigned char* opt = coff + 20;
    writeLe16(opt, 0x10B);
    writeLe32(opt + 8, 0x400);     // initialized data: .rsrc and .reloc raw sizes
    writeLe32(opt + 32, 0x1000);   // section alignment
    writeLe32(opt + 36, 0x200);    // file alignment
    writeLe32(opt + 56, 0x4000);   // size of image
    writeLe32(opt + 60, 0x200);    // size of headers
    writeLe16(opt + 68, 2);
    writeLe32(opt + 92, 16);
    writeLe32(opt + 96 + 8 * 2, 0x2000), writeLe32(opt + 96 + 8 * 2 + 4, 16);  // resources
    writeLe32(opt + 96 + 8 * 5, 0x3000), writeLe32(opt + 96 + 8 * 5 + 4, SMALL_PE_RELOC_SIZE);
    unsigned char* table = opt + 224;
    section(table, ".text", 0x10, 0x1000, 0x200, 0x200, 0x60000020);
    section(table + 40, ".rsrc", 16, 0x2000, 16, 0x400, 0x40000040);  // an empty root directory
    section(table + 80, lastName, SMALL_PE_RELOC_SIZE, 0x3000, 0x200, 0x600, lastCharacteristics);
    for (int i = 0; i < SMALL_PE_RELOC_SIZE; i++) b[0x600 + i] = (unsigned char)(0xA0 + i);
    pe.relocAt = 0x600;
    // Symbols follow the sections, as mingw leaves them in an unstripped program.
    pe.symbolsAt = 0x800;
    writeLe32(coff + 8, pe.symbolsAt);
    writeLe32(coff + 12, 1);
    for (int i = 0; i < SMALL_PE_SYMBOLS_SIZE; i++) b.push_back((unsigned char)(0x50 + i));
    if (signedAtEnd) {
        const size_t certificates = 0x44 + 20 + 96 + 8 * 4;  // the vector has grown: no pointers
        // Taken before the insert, the size is the offset where the certificates will start: 0x800
        // + 0x24 = 0x824.
        writeLe32(&b[certificates], (uint32_t)b.size());
        writeLe32(&b[certificates + 4], 24);
        b.insert(b.end(), 24, 0xCC);
    }
    return pe;
}
