// The check is cut into tasks, each an entry or a slice of the archive CRC, handed
// out costliest first to whichever thread is free; the slices' CRCs are joined in
// order at the end. Every entry's verdict is kept, so the answer is the one a single
// pass in archive order would give.
#include "payload/archive_check.h"
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include <atomic>
#include "common/merge_sort.h"
#include "common/worker_threads.h"
#include "payload/ahead_store.h"
#include "payload/entry_content.h"
#include "payload/payload_format.h"
#include "payload/solid_read.h"

namespace {

const uint32_t CRC_SLICE = 1 << 20;  // bytes of the archive CRC per task
// Inflating a byte of input costs about this many times the CRC of a byte.
// Decoding LZMA costs a few times more per byte of input again.
enum { INFLATE_COST = 4, LZMA_COST = 16 };

struct CheckJob {
    const PayloadArchive* archive;
    PayloadArchiveHeader header;
    const ProgressSink* sink;
    AheadStore* kept;
    uint32_t sliceCount;
    uint32_t taskCount;
    uint32_t* order;          // entry i is task i, slice k is task entryCount + k
    uint32_t* sliceCrcs;
    uint32_t* entryCrcs;
    unsigned char* entryFaults;
    std::atomic<uint32_t> nextTask;
    std::atomic<uint32_t> tasksDone;
    std::atomic<uint64_t> done;  // CRC bytes plus entry input bytes
    std::atomic<int> sliceUnread;  // the source failed on a slice of the archive CRC
    uint64_t total;
    std::atomic<int> reporting;
};

uint32_t scaled(uint64_t value, uint64_t total) {
    int shift = 0;
    while ((total >> shift) > 0xFFFFFFFFu) shift++;
    return (uint32_t)(value >> shift);
}

// One report at a time: a thread that finds another reporting leaves it to that one.
void reportProgress(CheckJob* job) {
    const ProgressSink* sink = job->sink;
    if (!sink || !sink->report || job->reporting.exchange(1, std::memory_order_acquire)) return;
    uint64_t done = job->done.load();
    sink->report(sink->context, scaled(done, job->total), scaled(job->total, job->total));
    job->reporting.store(0, std::memory_order_release);
}

void advance(void* context, uint32_t bytes) {
    CheckJob* job = (CheckJob*)context;
    job->done += bytes;
    reportProgress(job);
}

// An entry whose content the store leaves to the copy: its bytes are proved by the
// archive CRC, its content by whoever produces it later.
void leaveToCopy(CheckJob* job, int32_t index, uint32_t storedSize) {
    PayloadEntryHeader e;
    entryRecord(*job->archive, index, &e);
    job->entryFaults[index] = ARCHIVE_OK;
    job->entryCrcs[index] = e.contentCrc;
    advance(job, storedSize);
}

// A solid block is checked whole by the task of its head, in one decoding, each
// member's verdict kept as it passes; the other members' tasks have nothing to do.
void checkBlock(CheckJob* job, const SolidPlace& block) {
    if (job->kept && contentLeftToCopy(job->kept, block.head)) {
        PayloadEntryHeader head;
        entryRecord(*job->archive, block.head, &head);
        for (int32_t i = block.head; i <= block.last; i++) {
            SolidPlace place;
            if (solidPlace(*job->archive, i, &place) && place.head == block.head)
                leaveToCopy(job, i, i == block.head ? head.storedSize : 0);
        }
        return;
    }
    uint32_t window = job->kept ? startWindow(job->kept, block.head) : 0;
    SolidRead reader;
    openSolidRead(&reader, *job->archive);
    reader.advance = advance;
    reader.context = job;
    for (int32_t i = block.head; i <= block.last; i++) {
        SolidPlace place;
        if (!solidPlace(*job->archive, i, &place) || place.head != block.head) continue;
        job->entryFaults[i] = (unsigned char)readSolidEntry(&reader, i, nullptr, &job->entryCrcs[i]);
    }
    closeSolidRead(&reader);
    if (window) endWindow(job->kept, window);
}

void checkEntry(CheckJob* job, uint32_t index, unsigned char* room) {
    PayloadEntryHeader e;
    entryRecord(*job->archive, (int32_t)index, &e);
    SolidPlace block;
    if (solidPlace(*job->archive, (int32_t)index, &block)) {
        if (block.head == (int32_t)index) checkBlock(job, block);
        return;
    }
    // Data shared with an earlier entry is that entry's, checked with it against the
    // same sizes and CRC; a fault there is named at the earlier, lower index.
    if (sharesData(e)) {
        job->entryFaults[index] = ARCHIVE_OK;
        job->entryCrcs[index] = e.contentCrc;
        return;
    }
    unsigned char* whole = job->kept ? keepRoomFor(job->kept, (int32_t)index) : nullptr;
    if (!whole && job->kept && contentLeftToCopy(job->kept, (int32_t)index)) {
        leaveToCopy(job, (int32_t)index, e.storedSize);
        return;
    }
    ContentOutput out = {whole, room, CONTENT_STEP, nullptr, advance, job};
    uint32_t window = job->kept && !whole ? startWindow(job->kept, (int32_t)index) : 0;
    uint32_t crc = 0;
    int fault = !produceContent(*job->archive, e, out, &crc) ? ARCHIVE_BAD_ENTRY_READ
                : crc != e.contentCrc                        ? ARCHIVE_BAD_ENTRY_CRC
                                                             : ARCHIVE_OK;
    if (window) endWindow(job->kept, window);
    job->entryFaults[index] = (unsigned char)fault;
    job->entryCrcs[index] = crc;
    if (whole) settleKept(job->kept, (int32_t)index, whole, fault == ARCHIVE_OK);
}

// room holds CONTENT_STEP bytes, for a slice read through the archive's source.
void checkSlice(CheckJob* job, uint32_t slice, unsigned char* room) {
    uint32_t at = PAYLOAD_CRC_START + slice * (uint32_t)CRC_SLICE;
    uint32_t length = job->header.archiveSize - at < CRC_SLICE ? job->header.archiveSize - at : CRC_SLICE;
    uint32_t crc = (uint32_t)crc32(0L, Z_NULL, 0);
    for (uint32_t done = 0; done < length;) {
        uint32_t step = length - done < CONTENT_STEP ? length - done : CONTENT_STEP;
        const unsigned char* bytes = archiveBytes(*job->archive, at + done, step, room);
        if (!bytes) {
            job->sliceUnread = 1;
            return;
        }
        crc = (uint32_t)crc32(crc, bytes, step);
        done += step;
        advance(job, step);
    }
    job->sliceCrcs[slice] = crc;
}

void runTasks(void* context) {
    CheckJob* job = (CheckJob*)context;
    unsigned char* room = (unsigned char*)malloc(CONTENT_STEP);
    if (!room) return;  // the other threads take the tasks; none left undone counts as a fault
    uint32_t entries = job->header.entryCount;
    for (uint32_t t; (t = job->nextTask++) < job->taskCount; job->tasksDone++) {
        uint32_t task = job->order[t];
        if (task < entries) checkEntry(job, task, room);
        else checkSlice(job, task - entries, room);
    }
    free(room);
}

uint64_t taskCost(const CheckJob& job, uint32_t task) {
    uint32_t entries = job.header.entryCount;
    if (task >= entries) return CRC_SLICE;
    PayloadEntryHeader e;
    entryRecord(*job.archive, (int32_t)task, &e);
    if (sharesData(e)) return 0;
    uint16_t method = e.flags & ~(PAYLOAD_FLAG_SOLID | PAYLOAD_FLAG_PIECES | PAYLOAD_FLAG_X86);
    return (uint64_t)e.storedSize * (method == PAYLOAD_FLAG_STORED ? 1 : method == PAYLOAD_FLAG_LZMA ? LZMA_COST : INFLATE_COST);
}

// Sets up the job's lists: 0, or 1 when memory fails.
int prepare(CheckJob* job) {
    const PayloadArchiveHeader& h = job->header;
    uint32_t span = h.archiveSize - PAYLOAD_CRC_START;
    job->sliceCount = span / CRC_SLICE + (span % CRC_SLICE != 0);
    job->taskCount = h.entryCount + job->sliceCount;
    size_t words = 2 * (size_t)job->taskCount + h.entryCount;
    job->order = (uint32_t*)malloc(words * sizeof(uint32_t) + h.entryCount + 1);
    if (!job->order) return 1;
    job->sliceCrcs = job->order + job->taskCount;
    job->entryCrcs = job->sliceCrcs + job->sliceCount;
    job->entryFaults = (unsigned char*)(job->entryCrcs + h.entryCount);
    uint64_t* costs = (uint64_t*)malloc((size_t)job->taskCount * (sizeof(uint64_t) + sizeof(uint32_t)) + 1);
    if (!costs) return 1;
    uint32_t* scratch = (uint32_t*)(costs + job->taskCount);
    job->total = span;
    for (uint32_t t = 0; t < job->taskCount; t++) {
        job->order[t] = t;
        costs[t] = taskCost(*job, t);
        PayloadEntryHeader e;
        if (t < h.entryCount && entryRecord(*job->archive, (int32_t)t, &e) && !sharesData(e))
            job->total += e.storedSize;
    }
    // Costliest first, so that the last task to end is a short one.
    mergeSort(job->order, scratch, job->taskCount, [&](uint32_t a, uint32_t b) { return costs[a] > costs[b]; });
    free(costs);
    return 0;
}

void verdict(const CheckJob& job, ArchiveCheck* check) {
    const PayloadArchiveHeader& h = job.header;
    if (job.tasksDone != job.taskCount) {
        check->fault = ARCHIVE_BAD_ENTRY_READ;
        return;
    }
    if (job.sliceUnread) {
        check->fault = ARCHIVE_BAD_READ;
        return;
    }
    uint32_t crc = (uint32_t)crc32(0L, Z_NULL, 0);
    for (uint32_t k = 0; k < job.sliceCount; k++) {
        uint32_t at = PAYLOAD_CRC_START + k * (uint32_t)CRC_SLICE;
        uint32_t length = h.archiveSize - at < CRC_SLICE ? h.archiveSize - at : CRC_SLICE;
        crc = (uint32_t)crc32_combine(crc, job.sliceCrcs[k], (z_off_t)length);
    }
    if (crc != h.archiveCrc) {
        check->fault = ARCHIVE_BAD_CRC;
        check->storedCrc = h.archiveCrc;
        check->actualCrc = crc;
        return;
    }
    for (uint32_t i = 0; i < h.entryCount; i++) {
        if (job.entryFaults[i] == ARCHIVE_OK) continue;
        check->fault = job.entryFaults[i];
        check->entry = (int32_t)i;
        check->storedCrc = readLe32(job.archive->records + job.archive->recordOffsets[i] + ENTRY_AT_CONTENT_CRC);
        check->actualCrc = job.entryCrcs[i];
        return;
    }
}

}  // namespace

int checkArchiveKeeping(const PayloadArchive& archive, const ProgressSink* sink, ArchiveCheck* check,
                        AheadStore* kept, unsigned threads) {
    check->fault = ARCHIVE_OK;
    check->entry = -1;
    check->storedCrc = check->actualCrc = 0;
    if (!archive.directoryGood) {
        check->fault = (int)archive.layoutFault;
        if (check->fault == ARCHIVE_OK) check->fault = ARCHIVE_BAD_BOUNDS;
        return 0;
    }
    CheckJob job;
    job.archive = &archive;
    decodeArchiveHeader(archive.base, &job.header);
    job.sink = sink;
    job.kept = kept && kept->archive == &archive ? kept : nullptr;
    job.nextTask = 0;
    job.tasksDone = 0;
    job.done = 0;
    job.sliceUnread = 0;
    job.reporting = 0;
    job.order = nullptr;
    if (prepare(&job)) {
        free(job.order);
        check->fault = ARCHIVE_BAD_ENTRY_READ;
        return 0;
    }
    if (threads == 0) threads = processorCount();
    if (threads > CHECK_MOST_THREADS) threads = CHECK_MOST_THREADS;
    if (threads > job.taskCount) threads = job.taskCount ? job.taskCount : 1;
    runOnThreads(threads, runTasks, &job);
    verdict(job, check);
    free(job.order);
    if (check->fault != ARCHIVE_OK && job.kept) releaseHeldContents(job.kept);
    else if (sink && sink->report)
        sink->report(sink->context, scaled(job.total, job.total), scaled(job.total, job.total));
    return check->fault == ARCHIVE_OK;
}

int checkArchive(const PayloadArchive& archive, const ProgressSink* sink, ArchiveCheck* check) {
    return checkArchiveKeeping(archive, sink, check, nullptr, 0);
}

int validateArchive(const PayloadArchive& archive, const ProgressSink* sink) {
    ArchiveCheck check;
    return checkArchive(archive, sink, &check);
}
