#include "app/page_protocol.h"
#include "app/pages.h"
#include "app/setup_state.h"
#include "app/slide_geometry.h"
#include "app/slide_frames.h"
#include "resources/setup_ids.h"

enum { SLIDE_PAUSE_MS = 20 };

// Keeps painting and posted messages flowing while a page moves.
static void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Repaints the background where a page was. Wine under a bare X server repaints
// uncovered areas only after a noticeable delay, leaving a trail of the page.
static void exposeBackground(const RECT& screenRect) {
    RECT r = screenRect;
    // RedrawWindow wants client coordinates of the main window; the count of 2 converts the
    // rectangle's two corners as points.
    MapWindowPoints(nullptr, setup.mainWindow, reinterpret_cast<POINT*>(&r), 2);
    RedrawWindow(setup.mainWindow, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

static void placePage(HWND page, int x, int y, UINT flags) {
    RECT before;
    // The old rectangle has to be read before the move, as it is the area left uncovered.
    GetWindowRect(page, &before);
    SetWindowPos(page, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | flags);
    exposeBackground(before);
}

static void showFrame(SlideFrames* frames, int x) {
    showSlideFrame(frames, x);
    pumpMessages();
    Sleep(SLIDE_PAUSE_MS);
}

static PagePlace pagePlace(HWND page, int* width) {
    RECT r;
    GetWindowRect(page, &r);
    *width = r.right - r.left;
    const RECT& a = setup.workArea;
    return centredPlace(a.left, a.top, a.right, a.bottom, *width, r.bottom - r.top);
}

void centreOnWorkArea(HWND dialog) {
    int width;
    PagePlace p = pagePlace(dialog, &width);
    SetWindowPos(dialog, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The page's picture slides in over the background while the page stays hidden; the
// page is shown where the last frame left its picture. Without the frames' memory the
// page simply appears.
void slidePageIn(HWND page, int direction) {
    int width, showX;
    PagePlace p = pagePlace(page, &width);
    Slide slide = slideIn(direction, p.x, width, setup.workArea.right, &showX);
    SetWindowPos(page, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SlideFrames frames;
    if (direction != SLIDE_NONE && openSlideFrames(&frames, page, p.y) == 0) {
        int x;
        while (nextSlidePosition(&slide, &x)) showFrame(&frames, x);
        showFrame(&frames, p.x);
        uncoverPage(&frames, page);
        closeSlideFrames(&frames);
    }
    placePage(page, p.x, p.y, SWP_SHOWWINDOW);
}

int32_t presentPage(HWND page, int direction) {
    if (!page) return ANSWER_LEAVE;
    slidePageIn(page, direction);
    setup.pageActive = 1;
    return ANSWER_STAY;
}

// Grows a control whose text needs more lines than it has, measured in its own
// font at its width, and moves what lies below it down: a long product name must
// not cut the last line off. The page grows by as much.
void fitControlText(HWND page, int id) {
    HWND control = GetDlgItem(page, id);
    if (!control) return;
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    char text[2 * SCRATCH_CAPACITY];
    GetWindowTextA(control, text, sizeof text);
    char className[16];
    GetClassNameA(control, className, sizeof className);
    bool button = lstrcmpiA(className, "Button") == 0;
    LONG style = GetWindowLongA(control, GWL_STYLE);
    int width = r.right - r.left;
    if (button) width -= GetSystemMetrics(SM_CXMENUCHECK) + 2 * GetSystemMetrics(SM_CXEDGE);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT need = {0, 0, width, 0};
    UINT format = DT_CALCRECT | DT_WORDBREAK | (!button && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    DrawTextA(dc, text, -1, &need, format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    int grow = need.bottom - (r.bottom - r.top);
    if (grow <= 0) return;
    if (button) SetWindowLongA(control, GWL_STYLE, style | BS_MULTILINE);
    SetWindowPos(control, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT c;
        GetWindowRect(child, &c);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&c), 2);
        if (child != control && c.top >= r.bottom - 1)
            SetWindowPos(child, nullptr, c.left, c.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT whole;
    GetWindowRect(page, &whole);
    SetWindowPos(page, nullptr, 0, 0, whole.right - whole.left, whole.bottom - whole.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND createPage(int dialogId, DLGPROC procedure, const char* title, const char* text) {
    HWND page = CreateDialogParamA(setup.instance, MAKEINTRESOURCEA(dialogId), setup.mainWindow,
                                   procedure, 0);
    setup.pageWindow = page;
    if (!page) return nullptr;
    SetWindowTextA(page, title ? title : setup.caption);
    SetDlgItemTextA(page, IDC_PAGE_TEXT, text);
    fitControlText(page, IDC_PAGE_TEXT);
    return page;
}

int pageTakesButtons(HWND page) {
    // A message box owned by the page disables it while open, so the enabled test rejects clicks
    // during the box.
    return setup.pageActive == 1 && page && page == setup.pageWindow && IsWindowEnabled(page);
}

void postButton(HWND page, int code) {
    // The page goes with the code: the main window checks again, when it handles the
    // message, that this page is still the one shown.
    if (pageTakesButtons(page))
        PostMessageA(setup.mainWindow, WM_SETUP_BUTTON, reinterpret_cast<WPARAM>(page), code);
}

int32_t closePage(int direction) {
    setup.pageActive = 0;
    HWND page = setup.pageWindow;
    // The page is hidden behind a frame that shows its picture where it is, and the
    // picture slides out.
    SlideFrames frames;
    bool sliding = false;
    if (page && direction != SLIDE_NONE) {
        RECT r;
        GetWindowRect(page, &r);
        Slide slide = slideOut(direction, r.left, r.right - r.left, setup.workArea.left,
                               setup.workArea.right);
        sliding = openSlideFrames(&frames, page, r.top) == 0;
        if (sliding) {
            showSlideFrame(&frames, r.left);
            SetWindowPos(page, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        }
        int x;
        while (sliding && nextSlidePosition(&slide, &x)) showFrame(&frames, x);
    }
    if (page) {
        RECT last;
        GetWindowRect(page, &last);
        DestroyWindow(page);
        if (sliding) closeSlideFrames(&frames);
        exposeBackground(last);
    }
    setup.pageWindow = nullptr;
    return ANSWER_STAY;
}
