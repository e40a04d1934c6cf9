// Progress of work that takes more than about a second: the amount done and the rate.
// On a terminal one updating line; otherwise (a pipe, a build log) a plain line every
// few seconds, so that a log shows the work is going on.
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
// Redraws at most ten times a second on a terminal, every five seconds elsewhere, and
// only once the work has run for a second.
void showProgress(ProgressLine* line, uint64_t done);
// Clears the line, so the command's own report starts on a clean line.
void endProgress(ProgressLine* line);
// Adapts a line to the callbacks of the payload code (position out of total).
void reportProgress(void* line, uint32_t position, uint32_t total);
