// The integrity check of a whole archive: the archive CRC and every entry's content
// CRC, shared out among a few threads. What it inflates for the copy stages can be
// kept, within a budget, so that the copy need not inflate it again.
#pragma once
#include <stdint.h>
#include "payload/payload_reader.h"

// Default budget of kept contents: beyond it entries are inflated again for the copy.
enum { CHECK_KEEP_BUDGET = 64 << 20 };
// Most threads one check uses (memory: each has a 64 KiB room and an inflater).
enum { CHECK_MOST_THREADS = 8 };

// Contents the check inflated, kept by entry index until taken.
struct CheckedContents {
    uint32_t firstStage, lastStage;  // deflated entries of these stages are kept
    uint32_t budget;                 // bytes the kept contents may take together
    uint32_t count;                  // entries of the archive
    unsigned char** contents;        // per index: the content, or null
};

// Ready to keep the deflated entries of stages first to last within budget bytes.
// 0 on success, 1 when memory fails (then nothing is kept).
int openCheckedContents(CheckedContents* kept, const PayloadArchive& archive, uint32_t firstStage,
                        uint32_t lastStage, uint32_t budget);
// The kept content of index (its unpackedSize bytes), now the caller's to release
// with freeEntryData; null when it was not kept or was taken before.
unsigned char* takeCheckedContent(CheckedContents* kept, int32_t index);
// Releases what was not taken.
void closeCheckedContents(CheckedContents* kept);

// checkArchive on threads threads (0: one per processor, at most CHECK_MOST_THREADS),
// keeping contents in kept when it is not null. The verdict, the fault named and the
// entry named do not depend on the number of threads: the archive CRC first, then the
// lowest entry at fault. The sink is called from any of the threads, never from two at
// once, with positions that only grow; the last report is full. When the check fails,
// nothing stays kept.
int checkArchiveKeeping(const PayloadArchive& archive, const ProgressSink* sink, ArchiveCheck* check,
                        CheckedContents* kept, unsigned threads);
