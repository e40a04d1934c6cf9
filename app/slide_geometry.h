// Where a page sits on the work area and the positions it passes while sliding.
#pragma once

struct PagePlace { int x, y; };

// Centred on the work area; a negative coordinate becomes 0.
PagePlace centredPlace(int workLeft, int workTop, int workRight, int workBottom,
                       int width, int height);

// Positions of one slide: x, then x plus or minus step while not past the limit.
struct Slide {
    int x;
    int step;   // at least 1, so every slide ends
    int limit;
    int sign;   // +1 moving right, -1 moving left, 0 no movement
};

// Direction 1 enters from the left, -1 (or any other value) from the right, 0 not at all.
// showX receives where the page is shown before its first step.
Slide slideIn(int direction, int targetX, int width, int workRight, int* showX);
// Direction 1 leaves to the right, -1 (or any other value) to the left, 0 not at all.
Slide slideOut(int direction, int left, int width, int workLeft, int workRight);
// Gives the next position of the slide and advances it; false once it is done.
bool nextSlidePosition(Slide* slide, int* x);
