/*
 * Checks where a wizard page is centred and which x positions it passes through when it slides in
 * or out. slideIn and slideOut prepare a Slide, and nextSlidePosition then hands out one position
 * per call until it returns false. The step is the distance divided by 20, but at least one pixel.
 * The target itself is not among the positions.
 */
#include "app/slide_geometry.h"
#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the Slide by value, so the caller's copy is not advanced. The limit of 100000 ends the
// test if a slide would never finish.
std::vector<int> positions(Slide s) {
    std::vector<int> xs;
    int x;
    while (nextSlidePosition(&s, &x) && xs.size() < 100000) xs.push_back(x);
    return xs;
}

TEST(SlideGeometry, CentresAndClampsAtZero) {
    PagePlace p = centredPlace(0, 0, 1024, 738, 400, 300);
    EXPECT_EQ(312, p.x);
    EXPECT_EQ(219, p.y);
    p = centredPlace(100, 30, 1124, 768, 401, 301);
    EXPECT_EQ(100 + 311, p.x);  // (1024 - 401) >> 1 = 311
    EXPECT_EQ(30 + 218, p.y);
    // The page is larger than the area: (300 - 500) / 2 is -100, and the clamp makes it 0.
    p = centredPlace(0, 0, 300, 200, 500, 400);
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(0, p.y);
}

TEST(SlideGeometry, EntersFromTheRightInTwentySteps) {
    int show = 0;
    // The distance 1024 - 312 = 712 gives a step of 35, and twenty steps from 1024 reach 324.
    std::vector<int> xs = positions(slideIn(-1, 312, 400, 1024, &show));
    EXPECT_EQ(1024, show);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(1024 - 35, xs.front());
    EXPECT_EQ(20u, xs.size());  // 989, 954, ... 324; 289 is past the target
    EXPECT_GT(xs.back(), 312);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(35, xs[i - 1] - xs[i]);
}

TEST(SlideGeometry, EntersFromTheLeft) {
    int show = 0;
    std::vector<int> xs = positions(slideIn(1, 312, 400, 1024, &show));
    EXPECT_EQ(-400, show);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(35 - 400, xs.front());  // step (312 + 400) / 20 = 35
    EXPECT_LT(xs.back(), 312);
}

TEST(SlideGeometry, LeavesToEitherSide) {
    std::vector<int> right = positions(slideOut(1, 312, 400, 0, 1024));
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(312 + 35, right.front());
    // The last position is 312 + 20 * 35 = 1012; the next, 1047, would be past the edge.
    EXPECT_LT(right.back(), 1024);
    std::vector<int> left = positions(slideOut(-1, 312, 400, 0, 1024));
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(312 - 35, left.front());  // step (712 - 0) / 20
    // Twenty steps lead to -388, where part of the page is still in view.
    EXPECT_GT(left.back(), -400);
}

TEST(SlideGeometry, NoAnimationHasNoSteps) {
    int show = 0;
    EXPECT_TRUE(positions(slideIn(0, 312, 400, 1024, &show)).empty());
    EXPECT_EQ(312, show);
    EXPECT_TRUE(positions(slideOut(0, 312, 400, 0, 1024)).empty());
}

TEST(SlideGeometry, TinyDistancesStillEnd) {
    // Distances below 20 pixels give a step of 0 by division: they move by one pixel.
    int show = 0;
    // 1024 - 1010 is 14, and 14 / 20 is 0 in whole numbers, so the one-pixel minimum applies.
    std::vector<int> in = positions(slideIn(-1, 1010, 10, 1024, &show));
    EXPECT_EQ(13u, in.size());  // 1023 down to 1011
    std::vector<int> fromLeft = positions(slideIn(1, 0, 10, 1024, &show));
    EXPECT_EQ(9u, fromLeft.size());  // -9 up to -1
    EXPECT_EQ(9u, positions(slideOut(-1, 0, 10, 0, 1024)).size());   // -1 down to -9
    EXPECT_EQ(4u, positions(slideOut(1, 1019, 10, 0, 1024)).size());  // 1020 up to 1023
    // A page already past its target or the edge does not move at all.
    EXPECT_TRUE(positions(slideIn(-1, 1100, 10, 1024, &show)).empty());
    EXPECT_TRUE(positions(slideOut(1, 1030, 10, 0, 1024)).empty());
}

TEST(SlideGeometry, OtherDirectionsActLikeMinusOne) {
    int a = 0, b = 0;
    EXPECT_EQ(positions(slideIn(-1, 312, 400, 1024, &a)), positions(slideIn(7, 312, 400, 1024, &b)));
    EXPECT_EQ(a, b);
    EXPECT_EQ(positions(slideOut(-1, 312, 400, 0, 1024)), positions(slideOut(-5, 312, 400, 0, 1024)));
}

}  // namespace
