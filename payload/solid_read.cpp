#include "payload/solid_read.h"
#include <stdlib.h>
#include <zlib.h>
#include "payload/entry_content.h"
#include "payload/payload_format.h"

namespace {

// Pieces handed to a sink: the decoder hands over up to its whole window at once.
const uint32_t HAND_PIECE = 256 * 1024;

int rawRecord(const PayloadArchive& a, int32_t index, PayloadEntryHeader* e) {
    if (!a.directoryGood || index < 0 || (uint32_t)index >= a.entryCount) return 0;
    decodeEntryHeader(a.records + a.recordOffsets[index], e);
    return 1;
}

int takeOutput(void* context, const unsigned char* bytes, uint32_t length) {
    SolidRead* r = (SolidRead*)context;
    if (!r->handing) return 0;
    r->crc = (uint32_t)crc32(r->crc, bytes, length);
    if (r->sink && r->sink->take && takeInPieces(r->sink->take, r->sink->context, bytes, length, HAND_PIECE))
        return r->refused = 1;
    return 0;
}

void endBlock(SolidRead* r) {
    closeLzmaStream(r->stream);
    free(r->input.buffer);
    r->stream = nullptr;
    r->input.buffer = nullptr;
    r->head = -1;
}

// Starts the block of place from its first byte: 1 on success.
int startBlock(SolidRead* r, const SolidPlace& place) {
    endBlock(r);
    const PayloadArchive& a = *r->archive;
    PayloadEntryHeader head;
    rawRecord(a, place.head, &head);
    r->blockSize = solidBlockSize(a, place);
    r->at = 0;
    if (!startArchiveFeed(&r->input, a, a.dataOffsets[place.head], head.storedSize)) return 0;
    r->input.advance = r->advance;
    r->input.context = r->context;
    r->job = LzmaJob{archiveFeedMore, nullptr, takeOutput, r};
    r->handing = 0;
    r->stream = openLzmaStream(r->job, r->blockSize);
    if (!r->stream) return 0;
    r->head = place.head;
    return 1;
}

}  // namespace

int solidPlace(const PayloadArchive& a, int32_t index, SolidPlace* place) {
    PayloadEntryHeader e, head;
    if (a.formatVersion < 2 || !rawRecord(a, index, &e) || !(e.flags & PAYLOAD_FLAG_SOLID)) return 0;
    // openArchive has held the records to the block's rules.
    if (e.sharedWith >= (uint32_t)index) {
        *place = SolidPlace{index, (int32_t)e.sharedWith, 0};
        return 1;
    }
    rawRecord(a, (int32_t)e.sharedWith, &head);
    *place = SolidPlace{(int32_t)e.sharedWith, (int32_t)head.sharedWith, e.headerOffset};
    return 1;
}

uint32_t solidBlockSize(const PayloadArchive& a, const SolidPlace& place) {
    PayloadEntryHeader last;
    rawRecord(a, place.last, &last);
    return place.last == place.head ? last.unpackedSize : last.headerOffset + last.unpackedSize;
}

void openSolidRead(SolidRead* r, const PayloadArchive& archive) {
    *r = SolidRead();
    r->archive = &archive;
    r->head = -1;
}

void closeSolidRead(SolidRead* r) { endBlock(r); }

int readSolidEntry(SolidRead* r, int32_t index, const ContentSink* sink, uint32_t* crc) {
    if (crc) *crc = 0;
    SolidPlace place;
    PayloadEntryHeader e;
    if (!solidPlace(*r->archive, index, &place) || !rawRecord(*r->archive, index, &e)) return ARCHIVE_BAD_ENTRY_READ;
    if ((r->head != place.head || r->at > place.offset) && !startBlock(r, place)) {
        endBlock(r);
        return ARCHIVE_BAD_ENTRY_READ;
    }
    // What lies before the entry passes unseen; a stream that failed fails again at once,
    // so a damaged block costs one decoding however many entries are asked for.
    int good = r->at == place.offset || lzmaDecodeUntil(r->stream, place.offset);
    r->handing = 1;
    r->sink = sink;
    r->crc = (uint32_t)crc32(0L, Z_NULL, 0);
    r->refused = 0;
    uint32_t end = place.offset + e.unpackedSize;
    good = good && lzmaDecodeUntil(r->stream, end);
    if (good && index == place.last) good = lzmaFinish(r->stream);
    r->handing = 0;
    r->at = end;
    if (crc) *crc = r->crc;
    // A sink that stopped leaves the stream unusable, though the block may be sound.
    if (r->refused) endBlock(r);
    if (!good) return ARCHIVE_BAD_ENTRY_READ;
    return r->crc == e.contentCrc ? ARCHIVE_OK : ARCHIVE_BAD_ENTRY_CRC;
}

int streamEntryInOrder(const PayloadArchive& archive, int32_t index, const ContentSink* sink, SolidRead* reader) {
    SolidPlace place;
    if (!reader || reader->archive != &archive || !solidPlace(archive, index, &place))
        return streamEntry(archive, index, sink);
    return readSolidEntry(reader, index, sink, nullptr) != ARCHIVE_OK;
}
