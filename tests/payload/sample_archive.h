// A small archive shaped like a product's payload, built with the packer's writer.
#pragma once
#include <string>
#include <vector>
#include "payload/payload_writer.h"

// Entries by stage: 0 product properties; 1 licence text (deflated) and an album
// (stored); 2 control properties (?CopyFirst = ?CopyLast = 10) and a deflated
// program; 10 ?Mode and four files of 0, 1, 32768 and 32769 bytes; 20 two
// folders; 21 two links. The name "?Desc" occurs in stages 0 and 10.
std::vector<PackEntry> sampleEntries();
std::vector<unsigned char> sampleArchive();
// Builds an archive of entries; fails the current test if the writer refuses.
std::vector<unsigned char> archiveOf(const std::vector<PackEntry>& entries);
// The archive of entries(), built once for the whole test program: deflating large
// entries takes a while, and every test of a fixture reads the same bytes.
template <std::vector<PackEntry> (*entries)()>
const std::vector<unsigned char>& archiveBuiltOnce() {
    static const std::vector<unsigned char> archive = archiveOf(entries());
    return archive;
}
// Compressible text of the given length.
std::vector<unsigned char> sampleText(size_t length);
// Text of random words: it deflates to about a third, so a large one takes many
// steps of input.
std::vector<unsigned char> wordText(size_t length, uint32_t seed);
// A file entry with a file time that follows its stage.
PackEntry fileEntry(uint32_t stage, const std::string& name, std::vector<unsigned char> content, int mayDeflate);
// Bytes that do not deflate.
std::vector<unsigned char> noise(size_t length);
// The offset of entry index's record in the directory of an archive.
uint32_t directoryRecordAt(const std::vector<unsigned char>& archive, int32_t index);
// Sets the archive CRC to that of the bytes after it, so that a change made on purpose
// is left for the checks behind the archive CRC to find.
void sealArchive(std::vector<unsigned char>& archive);
// Flips the bits of mask in the byte in the middle of entry index's stored data and
// seals the archive: damage that only the checks behind the archive CRC can find.
void damageEntryData(std::vector<unsigned char>& archive, int32_t index, unsigned char mask);
// An ArchiveSource read over a std::vector<unsigned char> of the archive's bytes.
int readFromBytes(void* bytes, uint32_t at, void* buffer, uint32_t length);
// A ContentSink's taker into a Taken: the content, and its largest piece.
struct Taken {
    std::vector<unsigned char> bytes;
    uint32_t largestPiece = 0;
};
int take(void* taken, const unsigned char* piece, uint32_t length);
struct PayloadArchive;
// readEntry and streamEntry of index both give content, with a good CRC, the stream in
// pieces of at most 256 KiB (a failure of the current test otherwise).
void expectContent(const PayloadArchive& archive, int32_t index, const std::vector<unsigned char>& content);
