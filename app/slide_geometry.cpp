/*
 * Works out where a page rests and the positions it passes on its way in or out, with no window
 * calls. slideIn and slideOut build a Slide, and nextSlidePosition then consumes it until it
 * answers false.
 */
#include "app/slide_geometry.h"

enum { SLIDE_STEPS = 20 };

PagePlace centredPlace(int workLeft, int workTop, int workRight, int workBottom,
                       int width, int height) {
    PagePlace p;
    p.x = workLeft + ((workRight - workLeft - width) >> 1);
    p.y = workTop + ((workBottom - workTop - height) >> 1);
    if (p.x < 0) p.x = 0;
    if (p.y < 0) p.y = 0;
    return p;
}

namespace {

Slide makeSlide(int start, int distance, int limit, int sign) {
    Slide s;
    s.step = distance / SLIDE_STEPS;
    // A distance under 20 pixels would divide to 0 and the slide would never end.
    if (s.step < 1) s.step = 1;
    s.sign = sign;
    s.limit = limit;
    // The start itself is skipped, as the page is already there. From -400 to 100 the step is 25
    // and the first position -375.
    s.x = start + sign * s.step;
    return s;
}

Slide stillSlide(int x) {
    Slide s = {x, 1, x, 0};
    return s;
}

}  // namespace

Slide slideIn(int direction, int targetX, int width, int workRight, int* showX) {
    if (direction == 0) {
        *showX = targetX;
        return stillSlide(targetX);
    }
    if (direction == 1) {
        *showX = -width;
        return makeSlide(-width, targetX + width, targetX, 1);
    }
    *showX = workRight;
    return makeSlide(workRight, workRight - targetX, targetX, -1);
}

Slide slideOut(int direction, int left, int width, int workLeft, int workRight) {
    if (direction == 0) return stillSlide(left);
    if (direction == 1) return makeSlide(left, workRight - left, workRight, 1);
    return makeSlide(left, left + width - workLeft, workLeft - width, -1);
}

bool nextSlidePosition(Slide* s, int* x) {
    // The limit is exclusive: that slide gives 75 last, then false at 100.
    bool more = s->sign > 0 ? s->x < s->limit : s->sign < 0 ? s->x > s->limit : false;
    if (!more) return false;
    *x = s->x;
    s->x += s->sign * s->step;
    return true;
}
