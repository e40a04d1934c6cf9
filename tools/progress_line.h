// One updating line on a terminal for work that takes more than about a second: the
// amount done and the rate. Nothing at all when standard error is not a terminal.
#pragma once
#include <stdint.h>

struct ProgressLine {
    const char* what;   // "pack", "verify", ...
    uint64_t total;     // bytes, 0 when unknown
    double start;       // seconds, monotonic
    double lastDrawn;
    double after;       // seconds before the first drawing
    int onTerminal;
    int drawn;
};

void startProgress(ProgressLine* line, const char* what, uint64_t total);
// Redraws at most ten times a second, and only once the work has run for a second.
void showProgress(ProgressLine* line, uint64_t done);
// Clears the line, so the command's own report starts on a clean line.
void endProgress(ProgressLine* line);
// Adapts a line to the callbacks of the payload code (position out of total).
void reportProgress(void* line, uint32_t position, uint32_t total);
