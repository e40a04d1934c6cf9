/*
 * Checks slotRect as pure arithmetic, with no window: each case passes a slot, client size, bitmap
 * size, margins and flags, and compares the returned rectangle.
 */
#include "app/background_layout.h"
#include <gtest/gtest.h>

namespace {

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
