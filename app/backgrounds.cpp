#include "app/backgrounds.h"
#include "app/background_layout.h"
#include "common/bitmap_file.h"
#include "app/setup_state.h"

struct BackgroundSlot {
    HBITMAP bitmap;
    HDC memoryDc;
    HGDIOBJ previous;  // the memory context's own bitmap, put back before deleting
    int width, height;
    int marginX, marginY;
    uint32_t placementFlags;
};

static BackgroundSlot slots[BACKGROUND_SLOTS];
static FittedSlot fitted[BACKGROUND_SLOTS];  // where each is drawn on this screen
static int clientWidth, clientHeight;

// GDI does not delete a bitmap that is still selected into a context, so the previous object goes
// back first. The zeroed slot can be released again without effect, and paintBackground skips it.
static void releaseSlot(BackgroundSlot& s) {
    if (s.memoryDc) {
        SelectObject(s.memoryDc, s.previous);
        DeleteDC(s.memoryDc);
    }
    if (s.bitmap) DeleteObject(s.bitmap);
    ZeroMemory(&s, sizeof s);
}

static int smaller(int a, int b) { return a < b ? a : b; }

// Forgets the handles without freeing them, so it belongs before the first load;
// releaseBackgrounds is the one that frees.
void clearBackgrounds() { ZeroMemory(slots, sizeof slots); }

// The bitmaps are scaled by the screen's DPI, and down where they would overlap. The
// fit is made again whenever the window's size or a slot changes, whichever comes first.
static void fitToScreen() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    SlotBitmap bitmaps[BACKGROUND_SLOTS];
    for (int i = 0; i < BACKGROUND_SLOTS; ++i) {
        const BackgroundSlot& s = slots[i];
        bitmaps[i] = SlotBitmap{s.memoryDc != nullptr, s.width, s.height, s.marginX, s.marginY, s.placementFlags};
    }
    fitSlots(bitmaps, clientWidth, clientHeight, dpi, fitted);
}

void setBackgroundClientSize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
    fitToScreen();
}

int loadBackground(int32_t entry, int slot, int marginX, int marginY, uint32_t flags) {
    if (slot < 0 || slot >= BACKGROUND_SLOTS) return 1;
    uint32_t size = 0;
    unsigned char* data = readEntry(payload, entry, &size, 0, nullptr);
    if (!data) return 1;
    BitmapFileParts parts;
    HBITMAP bitmap = nullptr;
    int fault = checkBitmapFile(data, size, &parts);
    if (setup.silent) {
        // No background is shown: the bitmap is only checked, as the wizard would.
        freeEntryData(data);
        return fault ? 1 : 0;
    }
    if (fault == 0) {
        const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(data + parts.infoOffset);
        HDC screen = GetDC(setup.mainWindow);
        bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, data + parts.bitsOffset, info,
                                DIB_RGB_COLORS);
        ReleaseDC(setup.mainWindow, screen);
    }
    freeEntryData(data);
    if (!bitmap) return 1;

    BackgroundSlot& s = slots[slot];
    releaseSlot(s);
    s.bitmap = bitmap;
    HDC screen = GetDC(setup.mainWindow);
    s.memoryDc = CreateCompatibleDC(screen);
    s.previous = s.memoryDc ? SelectObject(s.memoryDc, bitmap) : nullptr;
    s.marginX = marginX;
    s.marginY = marginY;
    s.placementFlags = flags;
    BITMAP facts;
    GetObjectA(bitmap, sizeof facts, &facts);
    s.width = facts.bmWidth;
    s.height = facts.bmHeight;
    ReleaseDC(setup.mainWindow, screen);
    fitToScreen();
    return 0;
}

static void paintSlot(HDC dc, int slot, const BackgroundSlot& s) {
    if (slot == 0 && (s.placementFlags & PLACE_TILED)) {
        for (int y = 0; y < clientHeight; y += s.height)
            for (int x = 0; x < clientWidth; x += s.width)
                BitBlt(dc, x, y, smaller(s.width, clientWidth - x),
                       smaller(s.height, clientHeight - y),
                       s.memoryDc, 0, 0, SRCCOPY);
        return;
    }
    const SlotRect& r = fitted[slot].rect;
    if (r.width == s.width && r.height == s.height) {
        BitBlt(dc, r.x, r.y, r.width, r.height, s.memoryDc, 0, 0, SRCCOPY);
        return;
    }
    // A stretched backdrop keeps the plain mode; a scaled picture is averaged, so that
    // its lettering stays legible when it shrinks.
    bool backdrop = (s.placementFlags & (PLACE_FULL_WIDTH | PLACE_FULL_HEIGHT)) != 0;
    SetStretchBltMode(dc, backdrop ? COLORONCOLOR : HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, r.x, r.y, r.width, r.height, s.memoryDc, 0, 0, s.width, s.height, SRCCOPY);
}

void paintBackground(HDC dc) {
    for (int slot : paintingOrder)
        if (slots[slot].memoryDc && fitted[slot].shown) paintSlot(dc, slot, slots[slot]);
}

void releaseBackgrounds() {
    for (BackgroundSlot& s : slots) releaseSlot(s);
}
