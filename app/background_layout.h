// Where the nine background slots put their bitmaps on the main window.
#pragma once
#include <stdint.h>

enum {
    BACKGROUND_SLOTS = 9,
    PLACE_FULL_WIDTH = 1,   // stretched over the client width at x = 0
    PLACE_FULL_HEIGHT = 2,  // stretched over the client height at y = 0
    PLACE_TILED = 4,        // slot 0 only: repeated over the whole window
};

struct SlotRect { int x, y, width, height; };

// The destination of an untiled slot on a client area of clientWidth x clientHeight.
SlotRect slotRect(int slot, int clientWidth, int clientHeight, int width, int height,
                  int marginX, int marginY, uint32_t flags);

// Slots painted first lie underneath: centre, edge middles, corners.
extern const int paintingOrder[BACKGROUND_SLOTS];
