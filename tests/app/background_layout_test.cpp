#include "app/background_layout.h"
#include <gtest/gtest.h>

#include <string>

namespace {

// The demo's four corner bitmaps as its script places them.
void demoSlots(SlotBitmap in[BACKGROUND_SLOTS]) {
    for (int i = 0; i < BACKGROUND_SLOTS; ++i) in[i] = SlotBitmap{0, 0, 0, 0, 0, 0};
    in[2] = SlotBitmap{1, 220, 156, 4, 4, 0};
    in[8] = SlotBitmap{1, 246, 20, 20, 20, 0};
    in[4] = SlotBitmap{1, 496, 96, 20, 20, 0};
    in[6] = SlotBitmap{1, 288, 168, 20, 20, 0};
}

bool overlaps(const SlotRect& a, const SlotRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(BackgroundFit, CornersNeverLieOverEachOther) {
    const struct {
        int width, height, dpi;
        int scale;  // what the fit must give, or 0: anything up to the dpi's own
        int shown;  // slots left in
    } screens[] = {
        {1024, 738, 96, 1000, 4},  // room enough: their own size
        {1920, 1080, 192, 2000, 4},
        {1920, 1040, 96, 1000, 4},
        {800, 600, 96, 0, 4},      // the bottom two would touch
        {640, 480, 96, 0, 4},
        {1280, 720, 192, 0, 4},
        {400, 300, 96, 500, 3},    // too small even at half size: one is left out
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " + std::to_string(s.dpi));
        SlotBitmap in[BACKGROUND_SLOTS];
        demoSlots(in);
        FittedSlot out[BACKGROUND_SLOTS];
        int scale = fitSlots(in, s.width, s.height, s.dpi, out);
        if (s.scale) {
            EXPECT_EQ(s.scale, scale);
        } else {
            EXPECT_TRUE(scale < s.dpi * 1000 / 96 && scale >= 500) << scale;
        }
        int shown = 0;
        for (int a = 0; a < BACKGROUND_SLOTS; ++a) {
            if (!out[a].shown) continue;
            ++shown;
            EXPECT_EQ(in[a].width * scale / 1000, out[a].rect.width) << a;
            for (int b = a + 1; b < BACKGROUND_SLOTS; ++b) {
                if (out[b].shown) {
                    EXPECT_FALSE(overlaps(out[a].rect, out[b].rect)) << a << " and " << b;
                }
            }
        }
        EXPECT_EQ(s.shown, shown);
    }
}

TEST(BackgroundFit, ScaledAsLittleAsNeededAndBackdropsApart) {
    SlotBitmap in[BACKGROUND_SLOTS];
    demoSlots(in);
    FittedSlot out[BACKGROUND_SLOTS];
    // At 800 x 600 the bottom corners, margins scaled too, part below 0.971: the
    // second step down.
    EXPECT_EQ(950, fitSlots(in, 800, 600, 96, out));
    EXPECT_EQ(19 + 273, out[6].rect.x + out[6].rect.width);
    EXPECT_LE(out[6].rect.x + out[6].rect.width, out[4].rect.x);
    // A stretched centre lies under all of them and changes nothing.
    in[0] = SlotBitmap{1, 10, 10, 0, 0, PLACE_FULL_WIDTH | PLACE_FULL_HEIGHT};
    EXPECT_EQ(950, fitSlots(in, 800, 600, 96, out));
    EXPECT_TRUE(out[0].shown);
    EXPECT_EQ(800, out[0].rect.width);
    // When nothing else helps, of two that overlap the one painted later goes.
    EXPECT_EQ(500, fitSlots(in, 300, 200, 96, out));
    EXPECT_FALSE(out[6].shown);
    EXPECT_TRUE(out[4].shown && out[2].shown && out[8].shown);
}

TEST(BackgroundLayout, DemoBitmapsOnAWorkAreaOf1024By738) {
    const struct {
        int slot, w, h, mx, my, x, y;
    } cases[] = {
        {2, 220, 156, 4, 4, 800, 4},     // logo, top right
        {8, 246, 20, 20, 20, 20, 20},    // address, top left
        {4, 496, 96, 20, 20, 508, 622},  // bottom right
        {6, 288, 168, 20, 20, 20, 550},  // bottom left
    };
    // On the right and bottom edges both margin and bitmap size are subtracted: slot 4 has x =
    // 1024 - 20 - 496 = 508 and y = 738 - 20 - 96 = 622.
    for (const auto& c : cases) {
        SlotRect r = slotRect(c.slot, 1024, 738, c.w, c.h, c.mx, c.my, 0);
        EXPECT_EQ(c.x, r.x) << c.slot;
        EXPECT_EQ(c.y, r.y) << c.slot;
        EXPECT_EQ(c.w, r.width);
        EXPECT_EQ(c.h, r.height);
    }
}

TEST(BackgroundLayout, EverySlotsPlace) {
    // Client 100 x 80, bitmap 11 x 7, margins 3 and 5: halvings shift each operand.
    const struct {
        int slot, x, y;
    } cases[] = {
        {0, 45, 37}, {1, 45, 5}, {2, 86, 5}, {3, 86, 37}, {4, 86, 68},
        {5, 45, 68}, {6, 3, 68}, {7, 3, 37}, {8, 3, 5},
    };
    // The odd sizes tell two roundings apart: 100/2 - 11/2 = 45, whereas (100 - 11)/2 would give
    // 44. Likewise y is 40 - 3 = 37, not 36. Centred axes ignore the margin.
    for (const auto& c : cases) {
        SlotRect r = slotRect(c.slot, 100, 80, 11, 7, 3, 5, 0);
        EXPECT_EQ(c.x, r.x) << c.slot;
        EXPECT_EQ(c.y, r.y) << c.slot;
    }
}

TEST(BackgroundLayout, StretchFlagsAndOversizedCorners) {
    SlotRect full = slotRect(0, 1024, 738, 10, 10, 0, 0, PLACE_FULL_WIDTH | PLACE_FULL_HEIGHT);
    EXPECT_EQ(0, full.x);
    EXPECT_EQ(0, full.y);
    EXPECT_EQ(1024, full.width);
    EXPECT_EQ(738, full.height);
    // Only the flagged axis is stretched: x drops its margin, while y keeps margin and height.
    SlotRect wide = slotRect(5, 1024, 738, 10, 12, 4, 6, PLACE_FULL_WIDTH);
    EXPECT_EQ(0, wide.x);
    EXPECT_EQ(1024, wide.width);
    EXPECT_EQ(738 - 6 - 12, wide.y);
    EXPECT_EQ(12, wide.height);
    SlotRect tooWide = slotRect(2, 300, 200, 400, 10, 4, 4, 0);
    EXPECT_EQ(300 - 4 - 400, tooWide.x);  // left of the window: clipped when painted
}

}  // namespace
