/*
 * Makes the contents, entries and archives that the payload tests read, and the tools to damage
 * and check them. Contents come from fixed arithmetic, so a test can generate the same bytes again
 * and compare them with what a reader gives. Entries become an archive through archiveOf; the
 * damage helpers then change its bytes in place, at offsets taken from the header and the
 * directory records. Any such change must be followed by sealArchive, or the archive CRC no longer
 * matches.
 */
#include "tests/payload/sample_archive.h"
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>
#include "payload/payload_format.h"
#include "payload/payload_reader.h"

std::vector<unsigned char> wordText(size_t length, uint32_t seed) {
    static const char* const words[] = {"alpha ", "bravo ", "kilo ", "lima ", "oscar ", "quebec\r\n",
                                        "sierra ", "tango ", "x", "yankee ", "zulu ", "7 "};
    std::vector<unsigned char> text;
    while (text.size() < length) {
        // The product wraps at 32 bits, which unsigned arithmetic allows. The word is picked from
        // the upper half because the low bits of such a generator repeat after a few steps.
        seed = seed * 1103515245 + 12345;
        const char* w = words[(seed >> 16) % 12];
        text.insert(text.end(), w, w + strlen(w));
    }
    // The last word may run past length and is cut here.
    text.resize(length);
    return text;
}

std::vector<unsigned char> noise(size_t length) {
    std::vector<unsigned char> bytes(length);
    uint32_t x = 99;
    for (unsigned char& b : bytes) b = (unsigned char)((x = x * 1103515245 + 12345) >> 23);
    return bytes;
}

std::vector<unsigned char> sampleText(size_t length) {
    static const char words[] = "The licensee may install the software on one computer. ";
    std::vector<unsigned char> text(length);
    // The index runs 0, 1, 2, 4, 5, 7: two letters in every seven are skipped. The - 1 keeps the
    // string's closing zero out of the text.
    for (size_t i = 0; i < length; i++) text[i] = (unsigned char)words[(i * 7 / 5) % (sizeof words - 1)];
    return text;
}

PackEntry fileEntry(uint32_t stage, const std::string& name, std::vector<unsigned char> content,
                    int mayDeflate) {
    PackEntry e;
    e.stage = stage;
    e.name = name;
    e.content = std::move(content);
    e.fileTime = 130000000000000000ull + stage;
    e.mayDeflate = mayDeflate;
    return e;
}

std::vector<PackEntry> sampleEntries() {
    // One byte more than the 32768 of exact.txt. This vector hides the function of the same name
    // for the rest of the body.
    std::vector<unsigned char> noise(32769);
    uint32_t x = 12345;
    for (unsigned char& b : noise) b = (unsigned char)((x = x * 1103515245 + 12345) >> 23);
    return {
        textEntry(0, "?Desc", "Jov Demo"),
        textEntry(0, "?Date", "2007-12-27 build"),
        textEntry(0, "?WebSite", ""),
        fileEntry(1, "EULA.txt", sampleText(7381), 1),
        fileEntry(1, "sig.jov", sampleText(3000), 0),
        textEntry(2, "?CopyFirst", "10"),
        textEntry(2, "?CopyLast", "10"),
        fileEntry(2, "JOV_UI.EXE", sampleText(100000), 1),
        textEntry(10, "?Mode", "n"),
        textEntry(10, "?Desc", "copy stage"),
        fileEntry(10, "empty.txt", {}, 1),
        fileEntry(10, "one.bin", {0x42}, 1),
        fileEntry(10, "Help\\exact.txt", sampleText(32768), 1),
        fileEntry(10, "noise.bin", std::vector<unsigned char>(noise.begin(), noise.end()), 1),
        textEntry(20, "Help", ""),
        textEntry(20, "Skins", ""),
        textEntry(21, "^PROG\\Jov Demo", "jov.exe /tour"),
        textEntry(21, "^DESK\\Jov Demo", "jov.exe"),
    };
}

std::vector<unsigned char> archiveOf(const std::vector<PackEntry>& entries) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_EQ(0, buildArchive(entries, &bytes, &error)) << error;
    return bytes;
}

std::vector<unsigned char> sampleArchive() { return archiveOf(sampleEntries()); }

uint32_t directoryRecordAt(const std::vector<unsigned char>& b, int32_t index) {
    // The method field is looked at only from version 2 on. The failure still answers an offset,
    // the end of the header, so the caller goes on with a failed test.
    if (readLe16(b.data() + ARCHIVE_AT_VERSION) >= 2 && readLe16(b.data() + ARCHIVE_AT_DIRECTORY_METHOD)) {
        ADD_FAILURE() << "the directory is compressed: no record lies in the archive";
        return PAYLOAD_HEADER_SIZE;
    }
    // Records differ in length and each holds its own, so index 2 is reached by adding the lengths
    // of records 0 and 1. Index is not checked against the entry count.
    uint32_t at = readLe32(b.data() + ARCHIVE_AT_DIRECTORY_OFFSET);
    while (index-- > 0) at += readLe32(b.data() + at + ENTRY_AT_HEADER_LENGTH);
    return at;
}

void sealArchive(std::vector<unsigned char>& b) {
    writeLe32(b.data() + ARCHIVE_AT_CRC, (uint32_t)crc32(crc32(0, Z_NULL, 0), b.data() + PAYLOAD_CRC_START,
                                                          (uInt)(b.size() - PAYLOAD_CRC_START)));
}

void damageEntryData(std::vector<unsigned char>& b, int32_t index, unsigned char mask) {
    PayloadArchive a;
    ASSERT_EQ(0, openArchive(&a, b.data(), (uint32_t)b.size()));
    PayloadEntryHeader e;
    bool found = entryRecord(a, index, &e) == 1;
    closeArchive(&a);
    ASSERT_TRUE(found);
    // The entry must have stored data: with a stored size of 10 this changes byte 5, but with 0 it
    // would hit a byte that is not the entry's.
    b[e.dataOffset + e.storedSize / 2] ^= mask;
    sealArchive(b);
}

int readFromBytes(void* context, uint32_t at, void* buffer, uint32_t length) {
    const std::vector<unsigned char>* b = (const std::vector<unsigned char>*)context;
    // The sum is made in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass.
    if ((uint64_t)at + length > b->size()) return 1;
    memcpy(buffer, b->data() + at, length);
    return 0;
}

int take(void* context, const unsigned char* piece, uint32_t length) {
    Taken* t = (Taken*)context;
    t->bytes.insert(t->bytes.end(), piece, piece + length);
    if (length > t->largestPiece) t->largestPiece = length;
    return 0;
}

void expectContent(const PayloadArchive& a, int32_t index, const std::vector<unsigned char>& content) {
    int crcOk = 0;
    uint32_t size;
    unsigned char* whole = readEntry(a, index, &size, 0, &crcOk);
    // An entry of 0 bytes must give a pointer too; null means failure.
    ASSERT_NE(nullptr, whole);
    EXPECT_TRUE(std::vector<unsigned char>(whole, whole + size) == content);
    EXPECT_EQ(1, crcOk);
    freeEntryData(whole);
    Taken pieces;
    ContentSink sink = {take, &pieces};
    EXPECT_EQ(0, streamEntry(a, index, &sink));
    EXPECT_TRUE(pieces.bytes == content);
    EXPECT_LE(pieces.largestPiece, 256u * 1024);
}
