// Frames grabbed from the screen while a wizard page slides, and the check that each
// one shows a whole page (the one leaving or the one coming) over the background.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

// Every second row of the screen (rows 0, 2, 4, ...), 0x00RRGGBB per pixel: enough to
// see any text line, at half the memory.
struct ScreenFrame {
    int width = 0, rows = 0;
    unsigned tick = 0;  // when it was grabbed, in GetTickCount's milliseconds
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int screenY) const { return pixels[static_cast<size_t>(screenY / 2) * width + x]; }
};

struct ScreenGrabber;
ScreenGrabber* openGrabber();
void grabScreen(ScreenGrabber* grabber, ScreenFrame* frame);
void closeGrabber(ScreenGrabber* grabber);
// Writes the frames into folder as pictures (PPM, every second row), named after the
// slide and the frame's place in it.
void writeFrames(const char* folder, int slide, const std::vector<const ScreenFrame*>& frames);

// What the check found in one run of frames.
struct SlideVerdict {
    int frames = 0;             // distinct frames looked at
    int oldPlaces = 0, newPlaces = 0;  // distinct positions each page was seen at
    std::vector<std::string> faults;
};

// before: the screen with the old page at rest at oldRect; after: with the new page at
// rest at newRect. Each frame must equal the background with at most one of the two
// pages drawn whole at one place on its row (small differences inside the page, a
// caret or a focus frame, are allowed).
SlideVerdict checkSlideFrames(const ScreenFrame& before, const RECT& oldRect, const ScreenFrame& after,
                              const RECT& newRect, const std::vector<ScreenFrame>& frames);
