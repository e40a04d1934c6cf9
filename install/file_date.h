// File times as the engine compares and shows them. A file time is a Windows FILETIME
// held as one unsigned 64-bit count of 100-nanosecond units since 1601-01-01 UTC.
#pragma once
#include <stdint.h>
#include <stddef.h>

enum { FILE_DATE_CAPACITY = 32 };

// 1 when a is later than b by at least 60 seconds, -1 when b is later than a by at
// least 60 seconds, 0 otherwise.
int compareFileTimes(uint64_t a, uint64_t b);

// "DD Mon YYYY hh:mm:ss" of t taken as it is (no conversion to local time); a t of 0
// means the current local date and time.
void formatFileDate(uint64_t t, char (&text)[FILE_DATE_CAPACITY]);
