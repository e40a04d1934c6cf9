#include "box_driver.h"

namespace {

struct Search {
    DWORD pid;
    HWND box;
};

BOOL CALLBACK findBox(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (pid == search->pid && IsWindowVisible(window) && !lstrcmpA(cls, "#32770")) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool answerBox(DWORD pid, int button, SeenBox* seen, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    Search search{pid, nullptr};
    while (!search.box) {
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
        if (search.box) break;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    char text[4096] = "";
    GetWindowTextA(search.box, text, sizeof text);
    seen->caption = text;
    text[0] = '\0';
    GetDlgItemTextA(search.box, 0xFFFF, text, sizeof text);
    seen->text = text;
    PostMessageA(GetDlgItem(search.box, button), BM_CLICK, 0, 0);
    while (IsWindow(search.box) && GetTickCount() - start < timeoutMs) Sleep(20);
    return true;
}
