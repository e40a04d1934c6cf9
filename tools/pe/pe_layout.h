// A PE32 image written again with the contents of one section replaced and its
// sections laid out in the file at a chosen alignment.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "tools/pe/pe_image.h"

// Writes image into out with section `section` holding content, as data directory
// `directory` does. The sections after it move in memory, so they must be ones that
// nothing addresses from code (relocations, discardable). In the file, the headers and
// every section are laid out again at fileAlignment, taken between the image's own
// alignment and its section alignment; data after the sections (symbols) follows them.
// What names file offsets or moved addresses is set again: the sizes, the data
// directories, the debug entries, the symbol table pointer and the checksum; a
// signature is dropped. 0 on success; 1 with error set when the image cannot be laid
// out so.
//
// With gap, the section holds gap->size more bytes after content that out leaves out:
// the file is out's bytes up to gap->at (set here), the gap's bytes, then the rest of
// out. The checksum is then left to the one who writes the file (PeChecksum).
struct PeGap {
    uint32_t size;
    uint32_t at;
};
int relayoutPeImage(const PeImage& image, int section, int directory, const std::vector<unsigned char>& content,
                    uint32_t fileAlignment, std::vector<unsigned char>* out, std::string* error,
                    PeGap* gap = nullptr);
