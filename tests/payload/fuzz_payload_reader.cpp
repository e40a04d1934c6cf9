// libFuzzer target: an arbitrary block opened, enumerated, read (solid blocks in turn
// too, pieced entries on threads), validated and its names checked.
#include <stdint.h>
#include <string.h>
#include "payload/ahead_store.h"
#include "payload/archive_check.h"
#include "payload/archive_names.h"
#include "payload/lzma_pieces.h"
#include "payload/payload_reader.h"
#include "payload/solid_read.h"

// Opens the input as an archive and drives the entry readers, the lookups, the checks and the
// ahead store over it. Input that openArchive refuses ends the run at once; the rest of the code
// shares one open archive, closed last. No result is asserted, so a run fails only by crashing,
// hanging or tripping a sanitizer. The piece taker reads the first and last byte of a non-empty
// piece, so a wrong pointer or length shows there.
static int takePiece(void* total, const unsigned char* piece, uint32_t length) {
    if (length) *(uint32_t*)total += piece[0] + piece[length - 1];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader takes a 32-bit size; without this test the cast would cut a size of 0x100000005
    // to 5.
    if (size > 0xFFFFFFFFu) return 0;
    PayloadArchive archive;
    if (openArchive(&archive, data, (uint32_t)size)) return 0;
    int32_t count = countEntries(archive, -1);
    // Runs from -1 to count inclusive, so the index just outside either end is tried too.
    for (int32_t i = -1; i <= count; i++) {
        const char* name;
        uint32_t length;
        uint16_t flags;
        uint64_t time;
        if (entryInfo(archive, i, &name, &length, &flags, &time) == 0) {
            findEntry(archive, entryStage(archive, i), name);
            if (const char* text = propertyText(archive, -1, name)) (void)strlen(text);
        }
        entryDataInPlace(archive, i, &length);
        int crcOk;
        unsigned char* content = readEntry(archive, i, &length, READ_APPEND_NUL, &crcOk);
        if (content) (void)strlen((const char*)content + length - 1);
        freeEntryData(content);
        verifyEntry(archive, i);
        uint32_t sum = 0;
        ContentSink sink = {takePiece, &sum};
        streamEntry(archive, i, &sink);
        // A pieced entry also read the way the copy reads it.
        PayloadEntryHeader e;
        if (entryRecord(archive, i, &e) && isPiecedLzma(e)) streamPiecedEntry(archive, e, &sink, 2, nullptr);
    }
    // Solid blocks read in turn through one reader, forwards and then backwards.
    SolidRead reader;
    openSolidRead(&reader, archive);
    for (int32_t i = 0; i < count; i++) {
        uint32_t sum = 0;
        ContentSink sink = {takePiece, &sum};
        streamEntryInOrder(archive, i, &sink, &reader);
    }
    // Going backwards asks the same reader for entries before the one it read last; here there is
    // no sink.
    for (int32_t i = count - 1; i >= 0; i--) streamEntryInOrder(archive, i, nullptr, &reader);
    closeSolidRead(&reader);
    countEntries(archive, 10);
    nthEntry(archive, 21, 0);
    parseStageNumber(propertyText(archive, 2, "?CopyFirst"));
    requiredInstallSize(archive, 2);
    installedKilobytes(archive, 2);
    validateArchive(archive, nullptr);
    firstBadEntryName(archive, 2);
    AheadStore kept;
    if (openAheadStore(&kept, archive, 0, 30, 1 << 16) == 0) {
        ArchiveCheck check;
        checkArchiveKeeping(archive, nullptr, &check, &kept, 2);
        // Each content taken is handed back before the store closes.
        for (int32_t i = 0; i < count; i++) giveBackContent(&kept, i, takeAheadContent(&kept, i));
        closeAheadStore(&kept);
    }
    closeArchive(&archive);
    return 0;
}
