// The archive is checked once when it is opened: after that every directory
// record, name and entry data range is known to lie inside the block, and the
// operations below walk it without further bounds tests.
#include "payload/payload_reader.h"
#include "common/ascii_case.h"
#include "common/merge_sort.h"
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include <algorithm>
#include "payload/payload_format.h"
#include "payload/entry_content.h"
#include "payload/lzma_decoder.h"
#include "payload/solid_read.h"

namespace {

// Output room of a streamed deflated entry: larger pieces mean fewer writes.
const uint32_t STREAM_ROOM = 256 * 1024;

// Decodes the block afresh without a test, so callers look at directoryGood first.
PayloadArchiveHeader headerOf(const PayloadArchive& a) {
    PayloadArchiveHeader h;
    decodeArchiveHeader(a.base, &h);
    return h;
}

// Where an entry's data starts: after its header in version 1, where the record says
// in version 2.
uint32_t dataStart(uint16_t formatVersion, const PayloadEntryHeader& e) {
    return formatVersion >= 2 ? e.headerOffset : e.dataOffset;
}

// The record at at of the records that end at end.
int recordFault(const unsigned char* records, uint32_t end, const PayloadArchiveHeader& h, uint32_t at) {
    if (end - at < PAYLOAD_ENTRY_FIXED_SIZE) return ARCHIVE_BAD_BOUNDS;
    PayloadEntryHeader e;
    decodeEntryHeader(records + at, &e);
    if (e.nameLength == 0 || e.headerLength != PAYLOAD_ENTRY_FIXED_SIZE + (uint32_t)e.nameLength)
        return ARCHIVE_BAD_BOUNDS;
    if (end - at < e.headerLength || e.name[e.nameLength - 1] != 0) return ARCHIVE_BAD_BOUNDS;
    // A later member of a solid block has no data: its headerOffset lies in the block's
    // output (buildIndex holds it to the block).
    if (h.formatVersion >= 2 && (e.flags & PAYLOAD_FLAG_SOLID) && e.storedSize == 0) return ARCHIVE_OK;
    uint64_t dataEnd = (uint64_t)dataStart(h.formatVersion, e) + e.storedSize;
    if (e.headerOffset < PAYLOAD_HEADER_SIZE || dataEnd > h.directoryOffset) return ARCHIVE_BAD_BOUNDS;
    return ARCHIVE_OK;
}

// The record as the reader hands it out: its data's place resolved, the sharing flag
// taken off, and in version 1 any method but stored and deflated left unknown.
void resolveRecord(const PayloadArchive& a, uint32_t index, PayloadEntryHeader* e) {
    e->dataOffset = a.dataOffsets[index];
    if (a.formatVersion < 2 || !(e->flags & PAYLOAD_FLAG_SHARED)) e->sharedWith = ENTRY_NOT_SHARED;
    if (a.formatVersion >= 2) e->flags &= (uint16_t)~PAYLOAD_FLAG_SHARED;
    else if (e->flags > PAYLOAD_FLAG_DEFLATED) e->flags |= PAYLOAD_FLAG_SHARED;
}

// The directory record of index, or 0 when the archive is bad or index out of range.
int recordAt(const PayloadArchive& a, int32_t index, PayloadEntryHeader* e) {
    if (index < 0 || (uint32_t)index >= a.entryCount) return 0;
    decodeEntryHeader(a.records + a.recordOffsets[index], e);
    resolveRecord(a, (uint32_t)index, e);
    return 1;
}

// An entry may share only the data of an earlier entry that has data of its own and
// the same method, sizes and CRC, so that its record tells the truth about that data.
int sharingFault(const PayloadArchive& a, uint32_t index) {
    PayloadEntryHeader e, target;
    decodeEntryHeader(a.records + a.recordOffsets[index], &e);
    if (!(e.flags & PAYLOAD_FLAG_SHARED)) return 0;
    if (e.sharedWith >= index) return 1;
    decodeEntryHeader(a.records + a.recordOffsets[e.sharedWith], &target);
    // A content inside a solid block is reached only through its block.
    return ((target.flags | e.flags) & (PAYLOAD_FLAG_SHARED | PAYLOAD_FLAG_SOLID)) != PAYLOAD_FLAG_SHARED || target.flags != (e.flags & ~PAYLOAD_FLAG_SHARED) ||
           target.storedSize != e.storedSize || target.unpackedSize != e.unpackedSize ||
           target.contentCrc != e.contentCrc;
}

// The records of a solid block tell the truth about it: the head holds a stream and
// names a last member at or after it; each later member names a head before it whose
// block reaches it, lies in the head's stage, has no data of its own and starts where
// the member before it ended (running[head], the block's output so far). 0 when index
// is no member or a sound one.
int solidFault(const PayloadArchive& a, uint32_t index, uint32_t* running) {
    PayloadEntryHeader e, head;
    decodeEntryHeader(a.records + a.recordOffsets[index], &e);
    if (!(e.flags & PAYLOAD_FLAG_SOLID)) return 0;
    if (e.flags != (PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_LZMA)) return 1;
    if (e.sharedWith >= index) {
        running[index] = e.unpackedSize;
        return e.sharedWith >= a.entryCount || e.storedSize < LZMA_HEADER_SIZE + 5 ||
               (uint64_t)e.unpackedSize > (uint64_t)e.storedSize * LZMA_MAX_RATIO;
    }
    decodeEntryHeader(a.records + a.recordOffsets[e.sharedWith], &head);
    if (!(head.flags & PAYLOAD_FLAG_SOLID) || head.sharedWith < index || head.stage != e.stage ||
        e.storedSize != 0 || e.headerOffset != running[e.sharedWith])
        return 1;
    uint64_t end = (uint64_t)e.headerOffset + e.unpackedSize;
    if (end > 0xFFFFFFFFu || end > (uint64_t)head.storedSize * LZMA_MAX_RATIO) return 1;
    running[e.sharedWith] = (uint32_t)end;
    return 0;
}

// Every head's last member is one of its block.
int unfinishedBlock(const PayloadArchive& a) {
    for (uint32_t i = 0; i < a.entryCount; i++) {
        PayloadEntryHeader e, last;
        decodeEntryHeader(a.records + a.recordOffsets[i], &e);
        if (!(e.flags & PAYLOAD_FLAG_SOLID) || e.sharedWith <= i) continue;
        decodeEntryHeader(a.records + a.recordOffsets[e.sharedWith], &last);
        if (!(last.flags & PAYLOAD_FLAG_SOLID) || last.sharedWith != i) return 1;
    }
    return 0;
}

// Names compare without regard to the case of ASCII letters, as Windows file names do.
int compareNames(const char* a, const char* b) { return compareIgnoringCase(a, b); }

uint32_t stageOf(const PayloadArchive& a, uint32_t index) {
    return readLe32(a.records + a.recordOffsets[index] + ENTRY_AT_STAGE);
}

const char* nameOf(const PayloadArchive& a, uint32_t index) {
    return (const char*)a.records + a.recordOffsets[index] + ENTRY_AT_NAME;
}

// Where the run of a stage starts in byStage, and how long it is.
uint32_t stageRun(const PayloadArchive& a, uint32_t stage, uint32_t* length) {
    // byStage is sorted by stage, so two binary searches enclose the run. With stages 1 1 2 5,
    // stage 2 starts at 2 with length 1; the absent stage 3 gives start 3 and length 0.
    const uint32_t* begin = a.byStage;
    const uint32_t* end = a.byStage + a.entryCount;
    const uint32_t* first = std::lower_bound(begin, end, stage,
                                             [&](uint32_t i, uint32_t s) { return stageOf(a, i) < s; });
    const uint32_t* last = std::upper_bound(first, end, stage,
                                            [&](uint32_t s, uint32_t i) { return s < stageOf(a, i); });
    *length = (uint32_t)(last - first);
    return (uint32_t)(first - begin);
}

// The order of an index list: by stage, by name, or by stage and then name; equal
// records keep their directory order.
struct IndexOrder {
    const PayloadArchive* a;
    bool stages, names;
    bool operator()(uint32_t x, uint32_t y) const {
        if (stages) {
            uint32_t sx = stageOf(*a, x), sy = stageOf(*a, y);
            // When sorting by stage alone, equal stages answer false and the stable sort leaves
            // them in directory order; only when names count too do equal stages go on to the name
            // comparison.
            if (sx != sy || !names) return sx < sy;
        }
        return compareNames(nameOf(*a, x), nameOf(*a, y)) < 0;
    }
};

// 0 when the index is built, 1 when memory fails, ARCHIVE_BAD_SHARED when an entry
// shares what it may not, ARCHIVE_BAD_SOLID when a solid block's records do not hold
// together (the index is then released).
int buildIndex(PayloadArchive* a) {
    uint32_t n = readLe32(a->base + ARCHIVE_AT_ENTRY_COUNT);
    uint64_t bytes = (uint64_t)n * 5 * sizeof(uint32_t);
    if (bytes != (size_t)bytes) return 1;
    uint32_t* lists = (uint32_t*)malloc(bytes ? (size_t)bytes : 1);
    uint32_t* scratch = (uint32_t*)malloc(n ? (size_t)n * sizeof(uint32_t) : 1);
    if (!lists || !scratch) {
        free(lists);
        free(scratch);
        return 1;
    }
    a->recordOffsets = lists;
    a->byStage = lists + n;
    a->byName = lists + 2 * (size_t)n;
    a->byStageName = lists + 3 * (size_t)n;
    a->dataOffsets = lists + 4 * (size_t)n;
    a->entryCount = n;
    uint32_t at = a->records == a->base ? readLe32(a->base + ARCHIVE_AT_DIRECTORY_OFFSET) : 0;
    for (uint32_t i = 0; i < n; i++) {
        a->recordOffsets[i] = at;
        a->byStage[i] = a->byName[i] = a->byStageName[i] = i;
        PayloadEntryHeader e;
        decodeEntryHeader(a->records + at, &e);
        int fault = a->formatVersion < 2 ? 0 : sharingFault(*a, i) ? ARCHIVE_BAD_SHARED
                                              : solidFault(*a, i, scratch) ? ARCHIVE_BAD_SOLID : 0;
        if (fault) {
            free(scratch);
            closeArchive(a);
            return fault;
        }
        // A solid block's members read the head's stream.
        bool elsewhere = a->formatVersion >= 2 && e.sharedWith < i && (e.flags & (PAYLOAD_FLAG_SHARED | PAYLOAD_FLAG_SOLID));
        a->dataOffsets[i] = elsewhere ? a->dataOffsets[e.sharedWith] : dataStart(a->formatVersion, e);
        at += e.headerLength;
    }
    if (a->formatVersion >= 2 && unfinishedBlock(*a)) {
        free(scratch);
        closeArchive(a);
        return ARCHIVE_BAD_SOLID;
    }
    mergeSort(a->byStage, scratch, n, IndexOrder{a, true, false});
    mergeSort(a->byName, scratch, n, IndexOrder{a, false, true});
    mergeSort(a->byStageName, scratch, n, IndexOrder{a, true, true});
    free(scratch);
    return 0;
}

// The header's verdict on the block: ARCHIVE_OK, _BAD_MAGIC, _BAD_VERSION (also for a
// directory stored in a way this reader does not know), _BAD_BOUNDS or _BAD_DIRECTORY.
int headerFault(const unsigned char* base, uint32_t size) {
    if (!base || size < PAYLOAD_MAGIC_LENGTH || memcmp(base, payloadMagic, PAYLOAD_MAGIC_LENGTH))
        return ARCHIVE_BAD_MAGIC;
    if (size < ARCHIVE_AT_VERSION + 2) return ARCHIVE_BAD_BOUNDS;
    if (readLe16(base + ARCHIVE_AT_VERSION) > PAYLOAD_FORMAT_VERSION) return ARCHIVE_BAD_VERSION;
    if (size < PAYLOAD_HEADER_SIZE) return ARCHIVE_BAD_BOUNDS;
    PayloadArchiveHeader h;
    decodeArchiveHeader(base, &h);
    if (h.directoryMethod != 0 && h.directoryMethod != PAYLOAD_FLAG_DEFLATED) return ARCHIVE_BAD_VERSION;
    if (h.archiveSize > size || h.directoryOffset < PAYLOAD_HEADER_SIZE ||
        h.directoryOffset > h.archiveSize || h.directorySize > h.archiveSize - h.directoryOffset)
        return ARCHIVE_BAD_BOUNDS;
    return h.directoryUnpackedSize > PAYLOAD_MAX_DIRECTORY ? ARCHIVE_BAD_DIRECTORY : ARCHIVE_OK;
}

// Unpacks a compressed directory into a buffer of its own, which records then names:
// 0, 1 when memory fails, or ARCHIVE_BAD_DIRECTORY when the stream does not give
// exactly its size with its CRC (the ratio bounds of its method keep a lying size from
// asking for more than its stream could give).
int unpackDirectory(PayloadArchive* a, const PayloadArchiveHeader& h) {
    PayloadEntryHeader d = {};
    d.flags = h.directoryMethod;
    d.storedSize = h.directorySize;
    d.unpackedSize = h.directoryUnpackedSize;
    d.dataOffset = h.directoryOffset;
    if (!sizesPossible(d)) return ARCHIVE_BAD_DIRECTORY;
    unsigned char* buffer = (unsigned char*)malloc(d.unpackedSize ? d.unpackedSize : 1);
    if (!buffer) return 1;
    ContentOutput out = {buffer, nullptr, 0, nullptr, nullptr, nullptr};
    uint32_t crc = 0;
    if (!produceContent(*a, d, out, &crc) || crc != h.directoryCrc) {
        free(buffer);
        return ARCHIVE_BAD_DIRECTORY;
    }
    a->records = a->unpackedDirectory = buffer;
    return 0;
}

// Every record lies inside the records, from the first to end.
int recordsFault(const PayloadArchive& a, const PayloadArchiveHeader& h) {
    uint32_t at = a.unpackedDirectory ? 0 : h.directoryOffset;
    uint32_t end = a.unpackedDirectory ? h.directoryUnpackedSize : h.directoryOffset + h.directorySize;
    // Every record takes at least 41 bytes; this also bounds the walk below.
    if (h.entryCount > (end - at) / (PAYLOAD_ENTRY_FIXED_SIZE + 1)) return ARCHIVE_BAD_BOUNDS;
    for (uint32_t i = 0; i < h.entryCount; i++) {
        int fault = recordFault(a.records, end, h, at);
        if (fault) return fault;
        at += readLe32(a.records + at + ENTRY_AT_HEADER_LENGTH);
    }
    return ARCHIVE_OK;
}

}  // namespace

DirectoryWalk beginDirectoryWalk(const PayloadArchive& archive) {
    DirectoryWalk walk = {0, 0};
    if (archive.directoryGood && archive.entryCount) {
        walk.at = archive.recordOffsets[0];
        walk.left = archive.entryCount;
    }
    return walk;
}

int nextDirectoryRecord(const PayloadArchive& archive, DirectoryWalk* walk, PayloadEntryHeader* record) {
    if (!walk->left) return 0;
    decodeEntryHeader(archive.records + walk->at, record);
    resolveRecord(archive, archive.entryCount - walk->left, record);
    walk->at += record->headerLength;
    walk->left--;
    return 1;
}

int openArchive(PayloadArchive* archive, const void* block, uint32_t size) {
    archive->base = archive->records = (const unsigned char*)block;
    archive->unpackedDirectory = nullptr;
    archive->size = size;
    archive->source = ArchiveSource{nullptr, nullptr};
    archive->entryCount = 0;
    archive->recordOffsets = archive->byStage = archive->byName = archive->byStageName = nullptr;
    archive->dataOffsets = nullptr;
    int fault = headerFault(archive->base, size);
    PayloadArchiveHeader h = {};
    if (fault == ARCHIVE_OK) {
        h = headerOf(*archive);
        fault = h.directoryMethod ? unpackDirectory(archive, h) : ARCHIVE_OK;
        if (fault == 1) return 1;
        if (fault == ARCHIVE_OK) fault = recordsFault(*archive, h);
    }
    archive->directoryGood = fault == ARCHIVE_OK;
    archive->layoutFault = (uint32_t)fault;
    archive->formatVersion = fault == ARCHIVE_OK ? h.formatVersion : 0;
    if (fault == ARCHIVE_BAD_MAGIC || fault == ARCHIVE_BAD_VERSION) return 1;
    if (!archive->directoryGood) {
        free(archive->unpackedDirectory);
        archive->unpackedDirectory = nullptr;
        archive->records = archive->base;
        return 0;
    }
    int built = buildIndex(archive);
    if (built == ARCHIVE_BAD_SHARED || built == ARCHIVE_BAD_SOLID) archive->layoutFault = (uint32_t)built;
    return built == 1;
}

void closeArchive(PayloadArchive* archive) {
    free(archive->unpackedDirectory);
    archive->unpackedDirectory = nullptr;
    archive->records = archive->base;
    free(archive->recordOffsets);
    archive->recordOffsets = archive->byStage = archive->byName = archive->byStageName = nullptr;
    archive->dataOffsets = nullptr;
    archive->entryCount = 0;
    archive->directoryGood = 0;
    archive->source = ArchiveSource{nullptr, nullptr};
}

// 1 when the source gives the block's length bytes at at; buffer holds CONTENT_STEP.
static int sourceAgrees(const PayloadArchive& a, const ArchiveSource& source, uint32_t at, uint32_t length,
                        unsigned char* buffer) {
    for (uint32_t done = 0; done < length;) {
        uint32_t step = length - done < CONTENT_STEP ? length - done : CONTENT_STEP;
        if (source.read(source.context, at + done, buffer, step) || memcmp(buffer, a.base + at + done, step))
            return 0;
        done += step;
    }
    return 1;
}

// Compares just the header and the directory, which say where the data lies; the data itself is
// checked against each entry's CRC when verifyEntry or streamEntry reads it. The source is adopted
// only after both ranges agree. Its context pointer is kept, so what it points to must live as
// long as the archive reads through it.
int readArchiveThrough(PayloadArchive* archive, const ArchiveSource& source) {
    if (!archive->directoryGood || !source.read) return 1;
    unsigned char* buffer = (unsigned char*)malloc(CONTENT_STEP);
    if (!buffer) return 1;
    PayloadArchiveHeader h = headerOf(*archive);
    int same = sourceAgrees(*archive, source, 0, PAYLOAD_HEADER_SIZE, buffer) &&
               sourceAgrees(*archive, source, h.directoryOffset, h.directorySize, buffer);
    free(buffer);
    if (same) archive->source = source;
    return !same;
}

int32_t countEntries(const PayloadArchive& archive, int32_t stage) {
    if (stage == -1) return (int32_t)archive.entryCount;
    uint32_t length;
    stageRun(archive, (uint32_t)stage, &length);
    return (int32_t)length;
}

int32_t findEntry(const PayloadArchive& archive, int32_t stage, const char* name) {
    if (!name) return -1;
    // The list must be sorted in the same order that before tests. Take index 0 "B" and index 1
    // "a" in stage 1, and index 2 "A" in stage 2: searching "a" with stage -1 finds index 1, with
    // stage 2 it finds index 2.
    const uint32_t* list = stage == -1 ? archive.byName : archive.byStageName;
    const uint32_t* end = list + archive.entryCount;
    // Stage -1 looks at names alone; the first of equal names is the lowest index.
    auto before = [&](uint32_t i, int) {
        if (stage != -1 && stageOf(archive, i) != (uint32_t)stage) return stageOf(archive, i) < (uint32_t)stage;
        return compareNames(nameOf(archive, i), name) < 0;
    };
    // The 0 is a placeholder: before ignores it and uses the captured stage and name instead.
    const uint32_t* found = std::lower_bound(list, end, 0, before);
    // lower_bound gives the place where the name would belong, not proof that it is there, so name
    // and stage are both confirmed.
    if (found == end || compareNames(nameOf(archive, *found), name) != 0) return -1;
    if (stage != -1 && stageOf(archive, *found) != (uint32_t)stage) return -1;
    return (int32_t)*found;
}

int32_t nthEntry(const PayloadArchive& archive, int32_t stage, int32_t n) {
    if (n < 0) return -1;
    // Over the whole archive the index is the directory position, so n is its own answer. Within a
    // stage the stable sort keeps directory order, so byStage gives the n-th entry as packed.
    if (stage == -1) return (uint32_t)n < archive.entryCount ? n : -1;
    uint32_t length;
    uint32_t first = stageRun(archive, (uint32_t)stage, &length);
    return (uint32_t)n < length ? (int32_t)archive.byStage[first + n] : -1;
}

int entryInfo(const PayloadArchive& archive, int32_t index, const char** name,
              uint32_t* unpackedSize, uint16_t* flags, uint64_t* fileTime) {
    PayloadEntryHeader e;
    if (!recordAt(archive, index, &e)) return -1;
    // The name points into the block: it is not to be freed and lasts as long as the block does.
    if (name) *name = e.name;
    if (unpackedSize) *unpackedSize = e.unpackedSize;
    if (flags) *flags = e.flags;
    if (fileTime) *fileTime = e.fileTime;
    return 0;
}

int32_t entryStage(const PayloadArchive& archive, int32_t index) {
    PayloadEntryHeader e;
    return recordAt(archive, index, &e) ? (int32_t)e.stage : -1;
}

// Answers 1 when the record exists and 0 when not, the reverse of entryInfo's 0 for success.
int entryRecord(const PayloadArchive& archive, int32_t index, PayloadEntryHeader* record) {
    return recordAt(archive, index, record);
}

int sharesData(const PayloadEntryHeader& record) { return record.sharedWith != ENTRY_NOT_SHARED; }

const unsigned char* entryDataInPlace(const PayloadArchive& archive, int32_t index,
                                      uint32_t* storedSize) {
    PayloadEntryHeader e;
    if (!recordAt(archive, index, &e) || e.flags != PAYLOAD_FLAG_STORED) return nullptr;
    if (storedSize) *storedSize = e.storedSize;
    return archive.base + e.dataOffset;
}

// Copies the pieces of a content into one buffer of its size.
static int fillBuffer(void* context, const unsigned char* piece, uint32_t length) {
    unsigned char** at = (unsigned char**)context;
    memcpy(*at, piece, length);
    *at += length;
    return 0;
}

// An entry of a solid block on its own, decoded from the block's start.
static int readSolidAlone(const PayloadArchive& archive, int32_t index, const ContentSink* sink, uint32_t* crc) {
    SolidRead reader;
    openSolidRead(&reader, archive);
    int fault = readSolidEntry(&reader, index, sink, crc);
    closeSolidRead(&reader);
    return fault;
}

unsigned char* readEntry(const PayloadArchive& archive, int32_t index, uint32_t* size,
                         unsigned options, int* crcOk) {
    PayloadEntryHeader e;
    SolidPlace place;
    if (size) *size = 0;
    if (!recordAt(archive, index, &e)) return nullptr;
    bool solid = solidPlace(archive, index, &place);
    uint32_t extra = (options & READ_APPEND_NUL) ? 1 : 0;
    if ((!solid && !sizesPossible(e)) || (uint64_t)e.unpackedSize + extra > (uint64_t)(size_t)-1) return nullptr;
    size_t bytes = (size_t)e.unpackedSize + extra;
    unsigned char* buffer = (unsigned char*)malloc(bytes ? bytes : 1);
    if (!buffer) return nullptr;
    uint32_t crc = 0;
    ContentOutput out = {buffer, nullptr, 0, nullptr, nullptr, nullptr};
    unsigned char* cursor = buffer;
    ContentSink fill = {fillBuffer, &cursor};
    if (solid ? readSolidAlone(archive, index, &fill, &crc) == ARCHIVE_BAD_ENTRY_READ
              : !produceContent(archive, e, out, crcOk ? &crc : nullptr)) {
        free(buffer);
        return nullptr;
    }
    if (extra) buffer[e.unpackedSize] = 0;
    if (crcOk) *crcOk = crc == e.contentCrc;
    if (size) *size = e.unpackedSize + extra;
    return buffer;
}

void freeEntryData(unsigned char* data) { free(data); }

int verifyEntry(const PayloadArchive& archive, int32_t index) {
    // Without a sink the content is produced, checksummed and dropped. The answer is turned round:
    // 1 means good, and an index out of range counts as not good.
    return streamEntry(archive, index, nullptr) == 0;
}

int streamEntry(const PayloadArchive& archive, int32_t index, const ContentSink* sink) {
    PayloadEntryHeader e;
    if (!recordAt(archive, index, &e)) return 1;
    SolidPlace place;
    if (solidPlace(archive, index, &place)) return readSolidAlone(archive, index, sink, nullptr) != ARCHIVE_OK;
    // Only a stored entry read in place needs no room of its own.
    uint32_t most = sink ? STREAM_ROOM : CONTENT_STEP;
    uint32_t roomSize = e.unpackedSize < most ? (e.unpackedSize ? e.unpackedSize : 1) : most;
    unsigned char* room = nullptr;
    if (e.flags != PAYLOAD_FLAG_STORED || archive.source.read) {
        room = (unsigned char*)malloc(roomSize);
        if (!room) return 1;
    }
    ContentOutput out = {nullptr, room, roomSize, sink ? sink->take : nullptr, nullptr,
                         sink ? sink->context : nullptr};
    uint32_t crc = 0;
    int good = produceContent(archive, e, out, &crc) && crc == e.contentCrc;
    free(room);
    return !good;
}

const char* propertyText(const PayloadArchive& archive, int32_t stage, const char* name) {
    uint32_t storedSize;
    // A name that is not found gives index -1, which entryDataInPlace refuses, so it needs no test
    // here. storedSize is set only when data is not null, hence the order of the tests below.
    const unsigned char* data = entryDataInPlace(archive, findEntry(archive, stage, name), &storedSize);
    // The value is handed out as a C string: it must end inside the entry.
    if (!data || !memchr(data, 0, storedSize)) return nullptr;
    return (const char*)data;
}

int32_t parseStageNumber(const char* text) {
    if (!text) return -1;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
    // A sign is passed over without effect, so "-5" gives 5 and a negative answer can only mean
    // that there is no usable number. Text after the digits is ignored.
    if (*text == '+' || *text == '-') text++;
    if (*text < '0' || *text > '9') return -1;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        uint32_t digit = (uint32_t)(*text - '0');
        // Tests before multiplying, so value never exceeds 2147483647. At 214748364 a further
        // digit 7 still fits, while 8 lowers the limit to 214748363 and is refused.
        if (value > (0x7FFFFFFFu - digit) / 10) return -1;  // not a stage this program can name
        value = value * 10 + digit;
    }
    return (int32_t)value;
}

// The sum of size() over the entries of the copy stages; false when the control stage
// names no range of them.
static bool sumCopyStages(const PayloadArchive& archive, int32_t controlStage,
                          uint64_t (*size)(const PayloadEntryHeader&), uint64_t* sum) {
    // A missing property yields null, which parses to -1, so absent and malformed limits are
    // treated alike.
    int32_t first = parseStageNumber(propertyText(archive, controlStage, "?CopyFirst"));
    int32_t last = parseStageNumber(propertyText(archive, controlStage, "?CopyLast"));
    *sum = 0;
    if (first == -1 || last == -1) return false;
    PayloadEntryHeader e;
    // One pass over the directory covers the whole range of stages, both ends included. When first
    // is greater than last nothing matches and the sum stays 0.
    for (DirectoryWalk walk = beginDirectoryWalk(archive); nextDirectoryRecord(archive, &walk, &e);)
        if (e.stage >= (uint32_t)first && e.stage <= (uint32_t)last) *sum += size(e);
    return true;
}

// Rounds up to whole 32 KB units: 1 byte counts as 32768, 32769 bytes as 65536, and an empty entry
// as 0.
static uint64_t roundedTo32K(const PayloadEntryHeader& e) { return ((uint64_t)e.unpackedSize + 32767) / 32768 * 32768; }

// A leading "?" marks a property, which is not installed as a file and so adds nothing.
static uint64_t fileBytes(const PayloadEntryHeader& e) { return e.name[0] == '?' ? 0 : e.unpackedSize; }

uint32_t requiredInstallSize(const PayloadArchive& archive, int32_t controlStage) {
    uint64_t sum;
    // An unknown need is reported as the largest one, the same value as a saturated sum.
    if (!sumCopyStages(archive, controlStage, roundedTo32K, &sum)) return 0xFFFFFFFF;
    // Beyond 32 bits the answer saturates rather than wrapping to a small need.
    return sum > 0xFFFFFFFF ? 0xFFFFFFFF : (uint32_t)sum;
}

uint32_t longestInstalledName(const PayloadArchive& archive, int32_t controlStage) {
    int32_t first = parseStageNumber(propertyText(archive, controlStage, "?CopyFirst"));
    int32_t last = parseStageNumber(propertyText(archive, controlStage, "?CopyLast"));
    int32_t folders = parseStageNumber(propertyText(archive, controlStage, "?MakeFolders"));
    uint32_t longest = 0;
    PayloadEntryHeader e;
    for (DirectoryWalk walk = beginDirectoryWalk(archive); nextDirectoryRecord(archive, &walk, &e);) {
        bool copied = first != -1 && last != -1 && e.stage >= (uint32_t)first && e.stage <= (uint32_t)last;
        if ((copied || (folders != -1 && e.stage == (uint32_t)folders)) && e.name[0] != '?') {
            uint32_t n = (uint32_t)strlen(e.name);
            if (n > longest) longest = n;
        }
    }
    return longest;
}

uint32_t installedKilobytes(const PayloadArchive& archive, int32_t controlStage) {
    uint64_t sum;
    // The result can be ignored because sum is set to 0 before the range is tested: without a
    // range the answer is 0.
    sumCopyStages(archive, controlStage, fileBytes, &sum);
    // Rounds up, so 1 byte gives 1 and 1025 bytes give 2.
    return (uint32_t)((sum + 1023) / 1024);
}
