/*
 * Finds where a slot's bitmap lands on the client area from one column letter and one row letter
 * per slot, after which the full-width and full-height flags override their own axis.
 */
#include "app/background_layout.h"

const int paintingOrder[BACKGROUND_SLOTS] = {0, 1, 3, 5, 7, 2, 4, 6, 8};

SlotRect slotRect(int slot, int W, int H, int w, int h, int mx, int my, uint32_t flags) {
    // Each half is rounded down separately: W 801 and w 100 give 400 - 50 = 350.
    int centreX = (W >> 1) - (w >> 1), centreY = (H >> 1) - (h >> 1);
    int right = W - mx - w, bottom = H - my - h;
    static const char column[BACKGROUND_SLOTS] = {'c', 'c', 'r', 'r', 'r', 'c', 'l', 'l', 'l'};
    static const char row[BACKGROUND_SLOTS] = {'c', 't', 't', 'c', 'b', 'b', 'b', 'c', 't'};
    SlotRect r;
    r.x = column[slot] == 'c' ? centreX : column[slot] == 'r' ? right : mx;
    r.y = row[slot] == 'c' ? centreY : row[slot] == 'b' ? bottom : my;
    r.width = w;
    r.height = h;
    if (flags & PLACE_FULL_WIDTH) {
        r.x = 0;
        r.width = W;
    }
    if (flags & PLACE_FULL_HEIGHT) {
        r.y = 0;
        r.height = H;
    }
    return r;
}
