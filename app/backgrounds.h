// The bitmaps the product script places on the background window.
#pragma once
#include <windows.h>
#include <stdint.h>

void clearBackgrounds();
// 0 when the payload entry became the slot's bitmap; 1 when the slot is not 0 to 8
// or the entry is not a complete BMP file.
int loadBackground(int32_t entry, int slot, int marginX, int marginY, uint32_t flags);
// Fixes where the loaded bitmaps are drawn on a client area of width x height.
void setBackgroundClientSize(int width, int height);
void paintBackground(HDC dc);
void releaseBackgrounds();
