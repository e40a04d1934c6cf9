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

static int scaled(int n, int scale) { return static_cast<int>(static_cast<int64_t>(n) * scale / SCALE_ONE); }

static bool overlap(const SlotRect& a, const SlotRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

static bool backdrop(const SlotBitmap& s) { return (s.flags & (PLACE_FULL_WIDTH | PLACE_FULL_HEIGHT | PLACE_TILED)) != 0; }

static void place(const SlotBitmap in[], int W, int H, int scale, FittedSlot out[]) {
    for (int slot = 0; slot < BACKGROUND_SLOTS; ++slot) {
        const SlotBitmap& s = in[slot];
        out[slot].shown = s.loaded;
        int k = backdrop(s) ? SCALE_ONE : scale;
        out[slot].rect = slotRect(slot, W, H, scaled(s.width, k), scaled(s.height, k), scaled(s.marginX, k),
                                  scaled(s.marginY, k), s.flags);
    }
}

// The slot, latest in the painting order, that overlaps another shown one; or -1.
static int overlapping(const SlotBitmap in[], const FittedSlot out[]) {
    for (int i = BACKGROUND_SLOTS - 1; i >= 0; --i) {
        int a = paintingOrder[i];
        if (!out[a].shown || backdrop(in[a])) continue;
        for (int b = 0; b < BACKGROUND_SLOTS; ++b)
            if (b != a && out[b].shown && !backdrop(in[b]) && overlap(out[a].rect, out[b].rect)) return a;
    }
    return -1;
}

int fitSlots(const SlotBitmap in[BACKGROUND_SLOTS], int W, int H, int dpi, FittedSlot out[BACKGROUND_SLOTS]) {
    int start = dpi > 0 ? static_cast<int>(static_cast<int64_t>(dpi) * SCALE_ONE / 96) : SCALE_ONE;
    int least = start < SCALE_LEAST ? start : SCALE_LEAST;
    int scale = start;
    // Down in steps of a fortieth, to half their own size at the least.
    for (;; scale -= start / 40 > 0 ? start / 40 : 1) {
        if (scale < least) scale = least;
        place(in, W, H, scale, out);
        if (overlapping(in, out) < 0 || scale == least) break;
    }
    for (int slot; (slot = overlapping(in, out)) >= 0;) out[slot].shown = 0;
    return scale;
}
