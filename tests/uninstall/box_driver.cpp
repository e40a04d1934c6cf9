#include "box_driver.h"

namespace {

struct Search {
    DWORD pid;
    const char* cls;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (pid == search->pid && IsWindowVisible(window) && !lstrcmpA(cls, search->cls)) {
        search->found = window;
        // Stops the enumeration, so the first match is the one kept.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND findWindowOf(DWORD pid, const char* cls) {
    Search search{pid, cls, nullptr};
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool answerBox(DWORD pid, int button, SeenBox* seen, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    HWND box;
    while (!(box = findWindowOf(pid, "#32770"))) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    char text[4096] = "";
    GetWindowTextA(box, text, sizeof text);
    seen->caption = text;
    text[0] = '\0';
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    seen->text = text;
    // A click can be lost while other windows on the display take the capture or the
    // focus: one that has not closed the box in a second is given again. A box that is
    // gone takes no more, so no later box can get it.
    HWND pressed = GetDlgItem(box, button);
    DWORD clicked = 0;
    while (IsWindow(box) && GetTickCount() - start < timeoutMs) {
        if (!clicked || GetTickCount() - clicked >= 1000) {
            PostMessageA(pressed, BM_CLICK, 0, 0);
            clicked = GetTickCount();
        }
        Sleep(20);
    }
    return true;
}
