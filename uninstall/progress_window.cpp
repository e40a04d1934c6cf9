/*
 * Creates a hidden window up front and shows it from a later step once the delay is over. Its
 * messages are handled only while stepProgress or endProgress drains the queue, so it paints
 * between steps. startProgress must come first, since it fills the struct the other two read; if
 * the window cannot be created, steps do nothing.
 */
#include "uninstall/progress_window.h"
#include "common/system_dlls.h"
#include <commctrl.h>

namespace {

const char windowClass[] = "JovUninstallProgress";

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Closing the window does not stop a removal half-way.
LRESULT CALLBACK progressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // DefWindowProc would destroy the window here and leave progress->window a dead handle.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void startProgress(ProgressWindow* progress, HINSTANCE instance, const char* caption, uint32_t total) {
    *progress = ProgressWindow{nullptr, nullptr, GetTickCount(), total ? total : 1};
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    if (const CommonControlsCalls* calls = commonControls()) calls->initEx(&controls);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = progressProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
    // A class brush given as a system colour must be the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = windowClass;
    RegisterClassA(&wc);
    const int width = 360, height = 110;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    progress->window = CreateWindowExA(WS_EX_DLGMODALFRAME, windowClass, caption, WS_POPUP | WS_CAPTION,
                                       x, y, width, height, nullptr, nullptr, instance, nullptr);
    if (!progress->window) return;
    HWND text = CreateWindowExA(0, "STATIC", "Removing files and registry entries...", WS_CHILD | WS_VISIBLE,
                                16, 12, width - 40, 18, progress->window, nullptr, instance, nullptr);
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    progress->bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 16, 38, width - 40, 18,
                                    progress->window, nullptr, instance, nullptr);
    SendMessageA(progress->bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(progress->total));
}

void stepProgress(ProgressWindow* progress, uint32_t done) {
    if (!progress->window) return;
    if (!IsWindowVisible(progress->window)) {
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 gives
        // 512 ms, past the 400 ms delay.
        if (GetTickCount() - progress->startTicks < PROGRESS_DELAY_MS) return;
        ShowWindow(progress->window, SW_SHOW);
    }
    SendMessageA(progress->bar, PBM_SETPOS, done, 0);
    pumpMessages();
}

void endProgress(ProgressWindow* progress) {
    if (progress->window) DestroyWindow(progress->window);
    // Cleared so that a later step or second end leaves the destroyed handle alone.
    progress->window = nullptr;
    pumpMessages();
}
