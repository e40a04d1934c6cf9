#include "app/main_window.h"
#include "app/backgrounds.h"
#include "app/folder_browser.h"
#include "app/page_protocol.h"
#include "app/pages.h"
#include "app/setup_state.h"
#include "app/slide_frames.h"
#include "app/system_checks.h"
#include "resources/setup_ids.h"

// What a script answer asks of the main window.
static void follow(HWND window, int32_t answer) {
    if (answer == ANSWER_STAY) return;
    if (answer == ANSWER_LEAVE || answer == ANSWER_NOT_HANDLED) {
        DestroyWindow(window);
        return;
    }
    PostMessageA(window, WM_SETUP_PAGE, static_cast<WPARAM>(answer), 0);
}

enum { WORKER_CODE_TIMER = 1, WORKER_CODE_RETRY_MS = 100 };

static LPARAM pendingWorkerCode;  // the worker's code, held while a box is open over the page

// A page's code counts only if that page is still the active one when the message
// is handled; the worker's code (no page) counts while the progress page is active,
// once no box of the page is open over it and the worker has ended.
static void button(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(wParam);
    HWND page = setup.pageWindow;
    if (setup.pageActive != 1 || !page) return;
    if (from) {
        // While the worker runs no page may leave: the main window would go with it.
        if (!pageTakesButtons(from) || installWorkerRunning()) return;
    } else {
        if (!IsWindowEnabled(page)) {
            pendingWorkerCode = lParam;
            SetTimer(window, WORKER_CODE_TIMER, WORKER_CODE_RETRY_MS, nullptr);
            return;
        }
        awaitInstallWorker();
    }
    follow(window, ProductScript(setup.currentPage, PAGE_ACTION_BUTTON, lParam));
}

// The background has no close of its own: the close command or Alt+F4 on it counts
// as the close of the page shown, which that page may ignore (the progress page
// does). With no page at rest, or a box open over it, there is nothing to close.
static void closeBackground() {
    HWND page = setup.pageWindow;
    if (pageTakesButtons(page)) PostMessageA(page, WM_SYSCOMMAND, SC_CLOSE, 0);
}

static void installed(HWND window, LPARAM lParam) {
    awaitInstallWorker();
    HWND page = setup.pageWindow;
    if (page) {
        HWND next = GetDlgItem(page, IDC_FIRST_BUTTON);
        EnableWindow(next, TRUE);
        ShowWindow(GetDlgItem(page, IDC_SECOND_BUTTON), SW_HIDE);
        ShowWindow(next, SW_SHOW);
        SetFocus(next);
        SetDlgItemTextA(page, IDC_PAGE_TEXT,
                        "Installation successfull. Click the \"Next\" button to continue.");
    }
    int32_t answer = ProductScript(setup.currentPage, PAGE_ACTION_INSTALLED, lParam);
    if (answer != ANSWER_NOT_HANDLED) follow(window, answer);
}

static LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
        RECT client;
        GetClientRect(window, &client);
        setBackgroundClientSize(client.right, client.bottom);
        probeFreeSpaceFunction();
        loadBrowserImages();
        PostMessageA(window, WM_SETUP_PAGE, 0, 0);
        return 0;
    }
    case WM_DESTROY:
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        PostQuitMessage(runExitCode());
        return 0;
    case WM_SETFOCUS:
        // The background takes no keys: when the focus lands on it, as it does when
        // the previous page is destroyed, it goes on to the page shown now.
        if (setup.pageWindow && IsWindowVisible(setup.pageWindow)) SetFocus(setup.pageWindow);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        paintBackground(dc);
        paintSlideFrame(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETUP_PAGE:
        setup.currentPage = static_cast<int32_t>(wParam);
        follow(window, ProductScript(static_cast<uint32_t>(wParam), PAGE_ACTION_SHOW, 0));
        return 0;
    case WM_SETUP_BUTTON: button(window, wParam, lParam); return 0;
    case WM_TIMER:
        if (wParam != WORKER_CODE_TIMER) break;
        KillTimer(window, WORKER_CODE_TIMER);
        PostMessageA(window, WM_SETUP_BUTTON, 0, pendingWorkerCode);
        return 0;
    case WM_CLOSE: closeBackground(); return 0;
    case WM_SETUP_INSTALLED: installed(window, lParam); return 0;
    case WM_SETUP_INCOMPATIBLE: showIncompatibleMessage(setup.pageWindow); return 0;
    case WM_SETUP_NOT_ADMIN: showAdminMessage(setup.pageWindow); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int createMainWindow(int showCommand) {
    WNDCLASSEXA windowClass;
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = setup.instance;
    windowClass.hIcon = LoadIconA(setup.instance, MAKEINTRESOURCEA(setup.iconId));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = setup.caption;
    if (!RegisterClassExA(&windowClass)) return 1;
    const RECT& area = setup.workArea;
    setup.mainWindow = CreateWindowExA(0, setup.caption, setup.caption, WS_POPUP, area.left,
                                       area.top, area.right - area.left, area.bottom - area.top,
                                       nullptr, nullptr, setup.instance, nullptr);
    if (!setup.mainWindow) return 1;
    ShowWindow(setup.mainWindow, showCommand);
    UpdateWindow(setup.mainWindow);
    return 0;
}
