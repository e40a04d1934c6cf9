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

// A loaded slot's bitmap and how the product script placed it.
struct SlotBitmap {
    int loaded;
    int width, height, marginX, marginY;
    uint32_t flags;
};

struct FittedSlot {
    int shown;      // 0: left out, it would lie over another one
    SlotRect rect;  // where it is drawn, scaled
};

enum { SCALE_ONE = 1000, SCALE_LEAST = 500 };  // thousandths of the bitmaps' own size

// Places the loaded slots on a client area of width x height at the screen's dpi:
// bitmaps and margins grow with the dpi (96 is their own size), and where any two
// placed bitmaps would overlap, all are scaled down together, to half their own size
// at least; bitmaps that still overlap are left out, the corners painted last first.
// Stretched and tiled slots fill the window beneath the others and take no part.
// Answers the scale used, in thousandths.
int fitSlots(const SlotBitmap in[BACKGROUND_SLOTS], int width, int height, int dpi,
             FittedSlot out[BACKGROUND_SLOTS]);
