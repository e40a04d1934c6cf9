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
int relayoutPeImage(const PeImage& image, int section, int directory, const std::vector<unsigned char>& content,
                    uint32_t fileAlignment, std::vector<unsigned char>* out, std::string* error);
