// Answers the message boxes of another process, for the uninstaller's tests under Wine.
#pragma once
#include <windows.h>
#include <string>

struct SeenBox {
    std::string caption;
    std::string text;
};

// A visible top-level window of class cls that belongs to process pid, or null.
HWND findWindowOf(DWORD pid, const char* cls);

// Waits up to timeoutMs for a visible message box of process pid, reads it, presses
// the button with id button (IDYES, IDNO, IDOK) and waits until the box is gone.
// false when no box came.
bool answerBox(DWORD pid, int button, SeenBox* seen, DWORD timeoutMs = 20000);
