// Windows FILETIME (100 ns units since 1601-01-01 UTC) against Unix time.
#pragma once
#include <stdint.h>

// FILETIME of a Unix time; times before 1601 give 0 (no time).
uint64_t fileTimeFromUnix(int64_t seconds, long nanoseconds);
void unixFromFileTime(uint64_t fileTime, int64_t* seconds, long* nanoseconds);
