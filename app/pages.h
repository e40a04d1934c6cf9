// The wizard pages the product script opens and closes. Every operation runs on the
// user-interface thread, returns once the page has slid in or out, and answers -2.
#pragma once
#include <windows.h>
#include <stdint.h>

enum { SLIDE_FROM_LEFT = 1, SLIDE_FROM_RIGHT = -1, SLIDE_NONE = 0 };
enum { REQUIRED_SIZE_COMPUTE = 0xFFFFFFFFu };

int32_t openWelcomePage(int direction, const char* title, const char* text);
int32_t openLicencePage(int direction, const char* title, const char* heading,
                        const char* licence);
int32_t openLocationsPage(int direction, const char* title, const char* text,
                          uint32_t requiredSize);
int32_t openProgressPage(int direction, const char* title, const char* text);
// What the progress page settles before it starts the worker (the silent run too):
// folders end in "\", and installLogPath is formed from installFolder and mainExe.
void prepareInstallPaths();
int32_t openFinishPage(int direction, const char* title, const char* text, const char* label,
                       int checked);
int32_t closePage(int direction);

// Shared by the page procedures: create a page, slide it in, report a button.
HWND createPage(int dialogId, DLGPROC procedure, const char* title, const char* text);
void slidePageIn(HWND page, int direction);
// Grows control id of page, and the page with it, when its text needs more lines.
void fitControlText(HWND page, int id);
// Slides the page in and lets it report buttons: -2, or 0 when there is no page.
int32_t presentPage(HWND page, int direction);
// 1 while page is the active page and no box of its own is open over it: only then
// do its buttons act. A click that arrives otherwise (posted behind another one,
// dispatched by a slide's or a box's message loop) is dropped.
int pageTakesButtons(HWND page);
// Reports a button of page to the main window, if the page takes buttons now.
void postButton(HWND page, int code);
// The one install worker of the run, started by the progress page. It ends right
// after posting its last message; the main window waits for that before it acts on
// the message, so that no page can leave while the worker still runs.
int installWorkerRunning();
void awaitInstallWorker();
// Moves a dialog to the centre of the work area.
void centreOnWorkArea(HWND dialog);
