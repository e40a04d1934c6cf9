// The borderless black background window and the wizard's message handling.
#pragma once
#include <windows.h>

// 0 when the class is registered and the window shown over the work area, else 1.
int createMainWindow(int showCommand);
