/*
 * Converts by shifting the epoch and scaling between seconds and 100 ns ticks.
 */
#include "payload/file_time.h"

namespace {
const int64_t unixEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
const int64_t ticksPerSecond = 10000000LL;
}  // namespace

uint64_t fileTimeFromUnix(int64_t seconds, long nanoseconds) {
    // Kept signed so that a time before 1601 shows as negative; 150 ns counts as one tick.
    int64_t t = (seconds + unixEpochSeconds) * ticksPerSecond + nanoseconds / 100;
    return t < 0 ? 0 : (uint64_t)t;
}

void unixFromFileTime(uint64_t fileTime, int64_t* seconds, long* nanoseconds) {
    *seconds = (int64_t)(fileTime / ticksPerSecond) - unixEpochSeconds;
    *nanoseconds = (long)(fileTime % ticksPerSecond) * 100;
}
