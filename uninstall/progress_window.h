// A small window with a progress bar, shown only once a removal has run long enough
// for the user to wonder whether anything happens.
#pragma once
#include <windows.h>
#include <stdint.h>

struct ProgressWindow {
    HWND window;
    HWND bar;
    DWORD startTicks;
    uint32_t total;
};

enum { PROGRESS_DELAY_MS = 400 };

void startProgress(ProgressWindow* progress, HINSTANCE instance, const char* caption, uint32_t total);
// Call after each step: shows the window once the delay has passed, moves the bar and
// lets the window paint.
void stepProgress(ProgressWindow* progress, uint32_t done);
void endProgress(ProgressWindow* progress);
