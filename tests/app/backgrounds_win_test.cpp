// Background slots under Wine: which payload entries become bitmaps, and where the
// loaded bitmaps land when painted.
#include "app/background_layout.h"
#include "app/backgrounds.h"
#include "app/setup_state.h"
#include "app/payload_resource.h"
#include <gtest/gtest.h>

namespace {

enum { W = 64, H = 48, RED = 0x0000FF, BLUE = 0xFF0000 };  // COLORREF order: 0x00BBGGRR

// An 8 x 4 bitmap, red on the left half, blue on the right, painted into a W x H
// 32-bit surface that starts black.
struct BackgroundTest : ::testing::Test {
    HDC dc = nullptr;
    HBITMAP surface = nullptr;
    HGDIOBJ previous = nullptr;

    // The payload is opened once for the whole suite. Both globals have to be set before
    // openPayload() runs, and entry() looks names up in the payload it opened, so a failure here
    // leaves the tests nothing to load.
    static void SetUpTestSuite() {
        setup.instance = GetModuleHandleA(nullptr);
        setup.payloadResourceId = 101;
        ASSERT_EQ(0, openPayload());
    }
    void SetUp() override {
        // The background slots outlive a test, so each one starts from cleared slots and a known
        // client size; the tiling test changes that size.
        clearBackgrounds();
        setBackgroundClientSize(W, H);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = W;
        info.bmiHeader.biHeight = -H;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        surface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, surface);
        PatBlt(dc, 0, 0, W, H, BLACKNESS);
    }
    void TearDown() override {
        releaseBackgrounds();
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // object goes back in before the surface is deleted.
        SelectObject(dc, previous);
        DeleteObject(surface);
        DeleteDC(dc);
    }
    int32_t entry(const char* name) { return findEntry(payload, 1, name); }
    // For a point off the surface GetPixel returns CLR_INVALID, which the mask turns into
    // 0xFFFFFF; that equals none of the colours expected here, so a wrong coordinate cannot pass
    // as black.
    COLORREF at(int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }
};

TEST_F(BackgroundTest, OnlyCompleteBitmapsInValidSlotsLoad) {
    EXPECT_EQ(0, loadBackground(entry("halves.bmp"), 2, 4, 4, 0));
    EXPECT_EQ(1, loadBackground(entry("text.bmp"), 2, 4, 4, 0));
    EXPECT_EQ(1, loadBackground(entry("cut.bmp"), 2, 4, 4, 0));
    EXPECT_EQ(1, loadBackground(-1, 2, 4, 4, 0));
    // Slots run from 0 to 8, so 9 and -1 are the nearest values outside on either side.
    EXPECT_EQ(1, loadBackground(entry("halves.bmp"), 9, 4, 4, 0));
    EXPECT_EQ(1, loadBackground(entry("halves.bmp"), -1, 4, 4, 0));
}

TEST_F(BackgroundTest, CornerSlotsKeepTheirMargins) {
    ASSERT_EQ(0, loadBackground(entry("halves.bmp"), 2, 4, 4, 0));  // top right
    ASSERT_EQ(0, loadBackground(entry("halves.bmp"), 6, 3, 5, 0));  // bottom left
    paintBackground(dc);
    // The top right bitmap starts at x = 64 - 4 - 8 = 52 and covers 52 to 59 by 4 to 7. The bottom
    // left one starts at y = 48 - 5 - 4 = 39 and covers 3 to 10 by 39 to 42. The points expected
    // to be 0 lie one pixel outside these edges.
    const struct {
        int x, y;
        COLORREF colour;
    } pixels[] = {
        {52, 4, RED}, {55, 7, RED}, {56, 4, BLUE}, {59, 7, BLUE}, {51, 4, 0}, {60, 4, 0},
        {52, 3, 0},   {52, 8, 0},   {3, 39, RED},  {10, 42, BLUE}, {2, 40, 0}, {3, 43, 0},
    };
    for (const auto& p : pixels) EXPECT_EQ(p.colour, at(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(BackgroundTest, CentreStretchedAndTiled) {
    ASSERT_EQ(0, loadBackground(entry("halves.bmp"), 0, 0, 0, PLACE_FULL_WIDTH | PLACE_FULL_HEIGHT));
    paintBackground(dc);
    // Stretched from 8 to 64 pixels, each half is 32 wide, so the colour changes between x = 31
    // and x = 32.
    EXPECT_EQ(RED, at(0, 0));
    EXPECT_EQ(RED, at(31, 47));
    EXPECT_EQ(BLUE, at(32, 0));
    EXPECT_EQ(BLUE, at(63, 47));

    releaseBackgrounds();
    // Without this the stretched picture would still be there, and the checks for unpainted pixels
    // beyond the smaller client area would fail.
    PatBlt(dc, 0, 0, W, H, BLACKNESS);
    // At 62 x 46 the last tile starts at (56, 44) and keeps 6 of its 8 columns and 2 of its 4
    // rows. Pixel (61, 45) is the last one painted; x = 62 and y = 46 must stay black.
    setBackgroundClientSize(W - 2, H - 2);  // the last column and row of tiles are cut
    ASSERT_EQ(0, loadBackground(entry("halves.bmp"), 0, 0, 0, PLACE_TILED));
    paintBackground(dc);
    EXPECT_EQ(RED, at(0, 0));
    EXPECT_EQ(BLUE, at(4, 3));
    EXPECT_EQ(RED, at(56, 44));
    EXPECT_EQ(BLUE, at(61, 45));
    EXPECT_EQ(0u, at(62, 10));
    EXPECT_EQ(0u, at(10, 46));
}

}  // namespace
