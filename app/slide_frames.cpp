#include "app/slide_frames.h"
#include "app/backgrounds.h"
#include "app/setup_state.h"

static SlideFrames* shown;  // the slide whose frame the background window shows now

static HDC memoryContext(HDC screen, int width, int height, HBITMAP* bitmap, HGDIOBJ* old) {
    HDC dc = CreateCompatibleDC(screen);
    *bitmap = dc ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (!*bitmap) {
        if (dc) DeleteDC(dc);
        return nullptr;
    }
    *old = SelectObject(dc, *bitmap);
    return dc;
}

static void releaseContext(HDC* dc, HBITMAP* bitmap, HGDIOBJ old) {
    if (*dc) {
        SelectObject(*dc, old);
        DeleteDC(*dc);
    }
    if (*bitmap) DeleteObject(*bitmap);
    *dc = nullptr;
    *bitmap = nullptr;
}

static int bandWidth(const SlideFrames* f) { return f->band.right - f->band.left; }

// Where the band lies in the background window's client area.
static POINT bandInWindow(const SlideFrames* f) {
    POINT p = {f->band.left, f->band.top};
    ScreenToClient(setup.mainWindow, &p);
    return p;
}

// The background of the band, drawn as the background window paints itself.
static void drawBackground(SlideFrames* f) {
    RECT all = {0, 0, bandWidth(f), f->pageHeight};
    FillRect(f->background, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    POINT at = bandInWindow(f);
    POINT before;
    SetViewportOrgEx(f->background, -at.x, -at.y, &before);
    paintBackground(f->background);
    SetViewportOrgEx(f->background, before.x, before.y, nullptr);
}

// A window over the page's place showing what the screen shows there (source, drawn
// from x in the band), for the moments the page is shown or painted hidden from view.
// It is above every window and the page is shown without activation, so that Wine
// keeps the page's X window under it: Wine raises a window it shows or activates as
// the topmost one above all the others.
struct Cover {
    HWND window;
    HDC source;
    int x;  // where the cover's left edge lies in the source
};

static const char coverClass[] = "SlideCover";

static void drawCover(HWND window, const Cover* cover, HDC dc) {
    RECT r;
    GetClientRect(window, &r);
    BitBlt(dc, 0, 0, r.right, r.bottom, cover->source, cover->x, 0, SRCCOPY);
}

static LRESULT CALLBACK coverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    const Cover* cover = reinterpret_cast<const Cover*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_WINDOWPOSCHANGED:
        // Drawn the moment it is shown, before its first paint: Wine may put a newly
        // shown window on the screen as it stands at any time after that (another
        // thread's idle moment will do), and unpainted it is black.
        if (cover && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)) {
            HDC dc = GetDC(window);
            drawCover(window, cover, dc);
            ReleaseDC(window, dc);
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (cover) drawCover(window, cover, dc);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static void openCover(Cover* cover, const SlideFrames* f, HDC source, int screenX) {
    cover->source = source;
    cover->x = screenX - f->band.left;
    WNDCLASSA windowClass;
    if (!GetClassInfoA(setup.instance, coverClass, &windowClass)) {
        ZeroMemory(&windowClass, sizeof windowClass);
        windowClass.lpfnWndProc = coverProc;
        windowClass.hInstance = setup.instance;
        windowClass.lpszClassName = coverClass;
        RegisterClassA(&windowClass);
    }
    cover->window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, coverClass, "",
                                    WS_POPUP, screenX, f->band.top, f->pageWidth, f->pageHeight,
                                    setup.mainWindow, nullptr, setup.instance, cover);
    if (!cover->window) return;
    SetWindowPos(cover->window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(cover->window);
}

static void closeCover(Cover* cover) {
    if (cover->window) DestroyWindow(cover->window);
    cover->window = nullptr;
}

// Shows the page where it is, right under the cover and without activating it,
// painted whole, its caption drawn active as it is at rest.
static void showInactive(HWND page, const Cover& cover) {
    SetWindowPos(page, cover.window ? cover.window : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SendMessageA(page, WM_NCACTIVATE, TRUE, 0);
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The page as it is painted, caption and frame too. Under Wine a window's picture can
// be read from its own device context only while it is shown (printing it into memory
// draws no controls), so a hidden page is shown for the moment under a cover.
static void takePicture(SlideFrames* f, HWND page) {
    Cover cover = {nullptr, nullptr, 0};
    bool hidden = !IsWindowVisible(page);
    if (hidden) {
        RECT r;
        GetWindowRect(page, &r);
        openCover(&cover, f, f->background, r.left);
        showInactive(page, cover);
    }
    HDC dc = GetWindowDC(page);
    BitBlt(f->page, 0, 0, f->pageWidth, f->pageHeight, dc, 0, 0, SRCCOPY);
    ReleaseDC(page, dc);
    if (hidden) {
        SetWindowPos(page, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        closeCover(&cover);
    }
}

void uncoverPage(SlideFrames* f, HWND page) {
    RECT r;
    GetWindowRect(page, &r);
    Cover cover = {nullptr, nullptr, 0};
    openCover(&cover, f, f->frame, r.left);
    showInactive(page, cover);
    closeCover(&cover);
}

int openSlideFrames(SlideFrames* f, HWND page, int pageY) {
    ZeroMemory(f, sizeof *f);
    RECT r;
    GetWindowRect(page, &r);
    f->pageWidth = r.right - r.left;
    f->pageHeight = r.bottom - r.top;
    f->band = setup.workArea;
    f->band.top = pageY;
    f->band.bottom = pageY + f->pageHeight;
    if (bandWidth(f) <= 0 || f->pageHeight <= 0) return 1;
    HDC screen = GetDC(nullptr);
    f->background = memoryContext(screen, bandWidth(f), f->pageHeight, &f->backgroundBitmap, &f->backgroundOld);
    f->frame = memoryContext(screen, bandWidth(f), f->pageHeight, &f->frameBitmap, &f->frameOld);
    f->page = memoryContext(screen, f->pageWidth, f->pageHeight, &f->pageBitmap, &f->pageOld);
    ReleaseDC(nullptr, screen);
    if (!f->background || !f->frame || !f->page) {
        closeSlideFrames(f);
        return 1;
    }
    drawBackground(f);
    takePicture(f, page);
    return 0;
}

void showSlideFrame(SlideFrames* f, int x) {
    BitBlt(f->frame, 0, 0, bandWidth(f), f->pageHeight, f->background, 0, 0, SRCCOPY);
    BitBlt(f->frame, x - f->band.left, 0, f->pageWidth, f->pageHeight, f->page, 0, 0, SRCCOPY);
    shown = f;
    HDC dc = GetDC(setup.mainWindow);
    paintSlideFrame(dc);
    ReleaseDC(setup.mainWindow, dc);
}

void paintSlideFrame(HDC dc) {
    if (!shown) return;
    POINT at = bandInWindow(shown);
    BitBlt(dc, at.x, at.y, bandWidth(shown), shown->pageHeight, shown->frame, 0, 0, SRCCOPY);
}

void closeSlideFrames(SlideFrames* f) {
    if (shown == f) {
        shown = nullptr;
        RECT r = f->band;
        MapWindowPoints(nullptr, setup.mainWindow, reinterpret_cast<POINT*>(&r), 2);
        RedrawWindow(setup.mainWindow, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    releaseContext(&f->background, &f->backgroundBitmap, f->backgroundOld);
    releaseContext(&f->frame, &f->frameBitmap, f->frameOld);
    releaseContext(&f->page, &f->pageBitmap, f->pageOld);
}
