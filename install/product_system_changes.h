// This product's own shortcuts and system changes (install event 0x1002): links,
// product registration, its file types and the "SeenDemo" value. Runs on the
// install worker thread; abortFlag is the address of setup.abortRequested.
#pragma once
#include <stdint.h>

int32_t productSystemChanges(volatile int32_t* abortFlag);
