// The three bars of the progress page, driven by the install engine.
#pragma once
#include <stdint.h>

// Sets the three bars of the progress page (ids 2013, 2014, 2015) to pos * 200 / total;
// a pos of -1 leaves that bar alone, a total of 0 gives 0. The positions are posted to
// the bars, so the calling thread never waits for the user-interface thread.
void setProgress(int32_t pos1, uint32_t total1, int32_t pos2, uint32_t total2,
                 int32_t pos3, uint32_t total3);
