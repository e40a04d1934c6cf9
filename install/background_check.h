// The archive check on a thread of its own, started once the archive is open, so that
// its verdict is ready, or nearly, when the worker needs it. What it inflated for the
// copy stages is kept (within CHECK_KEEP_BUDGET) for the copy to take.
#pragma once
#include <stdint.h>
#include "payload/payload_reader.h"

// Starts the check of the global payload, keeping the deflated entries of the copy
// stages that the control stage names. Does nothing while a check runs or its verdict
// waits to be fetched.
void startBackgroundCheck();
// Waits for the verdict of the running check, starting one first when none runs;
// sink (may be null) is shown the progress as it goes, on this thread. 1 when the
// archive passes. The kept contents stay for takeCheckedEntry; the next start checks
// again.
int awaitBackgroundCheck(const ProgressSink* sink);
// The content the last fetched check kept for index (its unpackedSize bytes), now the
// caller's to release with freeEntryData; null when none was kept.
unsigned char* takeCheckedEntry(int32_t index);
// Releases what the copy did not take.
void releaseCheckedEntries();
