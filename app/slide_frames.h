// A slide drawn off screen and shown whole: each frame, the background with a picture
// of the page at one place, is composed in memory and copied onto the background
// window in one piece, while the page itself is hidden. No frame ever shows a page
// half moved, or shown before its controls have painted.
#pragma once
#include <windows.h>

struct SlideFrames {
    RECT band;   // the row of the work area the page slides along, in screen coordinates
    int pageWidth, pageHeight;
    HDC background, page, frame;  // memory contexts
    HBITMAP backgroundBitmap, pageBitmap, frameBitmap;
    HGDIOBJ backgroundOld, pageOld, frameOld;
};

// Prepares the slide of page along the row from pageY down and takes the page's
// picture: the page is shown for the moment it takes (if it is hidden) and left as it
// was. 0 on success; 1 when the memory for the frames could not be had.
int openSlideFrames(SlideFrames* frames, HWND page, int pageY);
// Composes the frame with the page at screen position x and shows it.
void showSlideFrame(SlideFrames* frames, int x);
// Shows the hidden page at its place, where the frame shown now has its picture,
// painted whole before it is seen; it is not activated.
void uncoverPage(SlideFrames* frames, HWND page);
// Ends the slide; the background is repainted where the frames were.
void closeSlideFrames(SlideFrames* frames);
// Draws the frame shown now into a paint of the background window, if a slide runs.
void paintSlideFrame(HDC dc);
