// The integrity check of a whole archive: the archive CRC and every entry's content
// CRC, shared out among a few threads. What it inflates for the copy stages can be
// kept, within a budget, so that the copy need not produce it again.
#pragma once
#include <stdint.h>
#include "payload/payload_reader.h"

// Default budget of kept contents, those of the check and of the helpers inflating
// ahead of the copy together, and of the threads doing it: beyond it the copy produces
// entries itself. 8 MB keeps a setup's peak within 16 MB of an NSIS installer's of
// the same files at every shape of bench/install (64 MB took up to 85 MB under Wine);
// helpers refill it as the copy takes contents. The windows of LZMA streams decoded in
// pieces have a room of their own beside it, at most 8 MB (payload/ahead_store.h).
enum { CHECK_KEEP_BUDGET = 8 << 20 };
// Most threads one check uses (memory: each has a 64 KiB room and an inflater).
enum { CHECK_MOST_THREADS = 8 };

struct AheadStore;

// checkArchive on threads threads (0: one per processor, at most CHECK_MOST_THREADS),
// keeping in kept (payload/ahead_store.h) what it may hold of the contents, when kept
// is not null. The verdict, the fault named and the entry named do not depend on the
// number of threads: the archive CRC first, then the lowest entry at fault. The sink is called from any of the threads, never from two at
// once, with positions that only grow; the last report is full. When the check fails,
// nothing stays kept.
int checkArchiveKeeping(const PayloadArchive& archive, const ProgressSink* sink, ArchiveCheck* check,
                        AheadStore* kept, unsigned threads);
