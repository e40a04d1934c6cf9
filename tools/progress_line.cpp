/*
 * Draws progress on stderr, at limited intervals. startProgress must come first, as it sets the
 * clock, the total and the terminal flag that showProgress reads; endProgress wipes a drawn
 * terminal line. reportProgress scales a callback's position to the line's own total and hands it
 * to showProgress.
 */
#include "tools/progress_line.h"
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

namespace {

const double redrawEvery = 0.1, plainLineEvery = 5.0;

// A second by default; JOV_PROGRESS_AFTER (seconds) lets tests see the line at once.
double firstDrawAfter() {
    const char* text = getenv("JOV_PROGRESS_AFTER");
    return text && *text ? atof(text) : 1.0;
}

// A monotonic clock does not jump when the system date is set, so differences stay true elapsed
// times.
double now() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

const double megabyte = 1024.0 * 1024.0;

}  // namespace

void startProgress(ProgressLine* line, const char* what, uint64_t total) {
    line->what = what;
    line->total = total;
    line->start = line->lastDrawn = now();
    line->onTerminal = isatty(STDERR_FILENO);
    line->drawn = 0;
    line->after = firstDrawAfter();
}

void showProgress(ProgressLine* line, uint64_t done) {
    double t = now();
    double every = line->onTerminal ? redrawEvery : plainLineEvery;
    // Before the first drawing only the initial delay counts, then only the interval: in a log, by
    // default, nothing before 1 s, then nothing more before 6 s.
    if (t - line->start < line->after || (line->drawn && t - line->lastDrawn < every)) return;
    line->lastDrawn = t;
    line->drawn = 1;
    double elapsed = t - line->start > 1e-3 ? t - line->start : 1e-3;
    double rate = done / megabyte / elapsed;
    const char* start = line->onTerminal ? "\r" : "";
    const char* end = line->onTerminal ? "  " : "\n";
    if (line->total)
        fprintf(stderr, "%s%s: %.1f of %.1f MB (%d%%), %.1f MB/s%s", start, line->what, done / megabyte,
                line->total / megabyte, (int)(done * 100 / line->total), rate, end);
    else
        fprintf(stderr, "%s%s: %.1f MB, %.1f MB/s%s", start, line->what, done / megabyte, rate, end);
    fflush(stderr);
}

void endProgress(ProgressLine* line) {
    if (line->drawn && line->onTerminal) fprintf(stderr, "\r%*s\r", 60, "");
    line->drawn = 0;
}

void reportProgress(void* context, uint32_t position, uint32_t total) {
    ProgressLine* line = (ProgressLine*)context;
    // Position 50 of 200 on a line of 1000 bytes gives 250. The cast makes the product 64 bits
    // wide, and a total of 0 skips the division.
    showProgress(line, total ? (uint64_t)position * line->total / total : position);
}
