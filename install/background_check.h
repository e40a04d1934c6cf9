// The archive check on a thread of its own, started once the archive is open, so that
// its verdict is ready, or nearly, when the worker needs it. The copy stages' LZMA
// contents it proves by the archive CRC, decoding only what it keeps: the copy decodes
// the rest once and proves each content's CRC before its file is put in place. What it produced for the
// copy stages is kept (within CHECK_KEEP_BUDGET) for the copy to take; once the verdict
// is fetched, a few helpers inflate (or read) ahead of the copy, in its order, within
// the same budget.
#pragma once
#include <stdint.h>
#include "payload/archive_check.h"
#include "payload/payload_reader.h"

// Starts the check of the global payload, keeping the entries of the copy stages that
// the control stage names within keepBudget bytes. Does nothing while a
// check runs or its verdict waits to be fetched.
void startBackgroundCheck(uint32_t keepBudget = CHECK_KEEP_BUDGET);
// Waits for the verdict of the running check, starting one first when none runs;
// sink (may be null) is shown the progress as it goes, on this thread. 1 when the
// archive passes; the helpers then start. The kept contents stay for
// takeCheckedEntry; the next start checks again.
int awaitBackgroundCheck(const ProgressSink* sink);
// The content kept or inflated ahead for index (its unpackedSize bytes, CRC checked),
// now the caller's to hand back with giveBackCheckedEntry; null when none is ready.
// Contents held for entries before index in the copy's order are released.
unsigned char* takeCheckedEntry(int32_t index);
void giveBackCheckedEntry(int32_t index, unsigned char* content);
// 1 when the check left the CRC of index's content to the copy (payload/ahead_store.h):
// streamed by the copy, it must be proved before the file is put in place.
int copyMustProve(int32_t index);
// Before the copy streams index in pieces itself: its window counted in the budget of
// what the check kept (waiting, if need be, for other windows to end); the bytes to
// hand back with endCopyWindow, 0 when none are counted.
uint32_t startCopyWindow(int32_t index);
void endCopyWindow(uint32_t bytes);
// bytes more for the copy's windows if the room has them now: 1 (hand them back with
// endCopyWindow), else 0.
int takeCopyWindowNow(uint32_t bytes);
// Stops the helpers and releases what the copy did not take.
void releaseCheckedEntries();
