// A small PE32 image made in memory for the resource writer's tests: .text, an empty
// .rsrc whose raw size is left unaligned as linkers leave it, a discardable .reloc,
// a symbol table after the sections and, optionally, a signature at the end.
#pragma once
#include <stdint.h>
#include <vector>

struct SmallPe {
    std::vector<unsigned char> bytes;
    uint32_t relocAt;       // file offset of the .reloc bytes
    uint32_t symbolsAt;     // file offset of the symbol table
};

enum { SMALL_PE_RELOC_SIZE = 0x30, SMALL_PE_SYMBOLS_SIZE = 0x24 };

// lastName and lastCharacteristics let a test make the section after .rsrc one that
// may not move.
SmallPe makeSmallPe(int signedAtEnd, const char* lastName = ".reloc", uint32_t lastCharacteristics = 0x42000040);
