// The page protocol between the main window, the pages, the install worker and the
// product script: private messages, button codes and answer codes.
#pragma once
#include <stdint.h>

enum {
    WM_SETUP_PAGE = 0x1400,
    WM_SETUP_BUTTON = 0x1401,  // lParam the code; wParam the page, or 0 from the worker
    WM_SETUP_INSTALLED = 0x1402,
    WM_SETUP_INCOMPATIBLE = 0x1403,
    WM_SETUP_NOT_ADMIN = 0x1404,
};

enum { BUTTON_LEAVE = 0, BUTTON_FORWARD = 1, BUTTON_BACK = 2 };

enum {
    ANSWER_LEAVE = 0,
    ANSWER_NOT_HANDLED = -1,
    ANSWER_STAY = -2,
    ANSWER_DONE = -3,
    ANSWER_ABORTED = -4,
    ANSWER_FAILED = -5,
};

enum {
    EVENT_INTEGRITY_CHECK = 0x1000,
    EVENT_COPY_FILES = 0x1001,
    EVENT_SYSTEM_CHANGES = 0x1002,
    EVENT_STARTUP = 0x2000,
    EVENT_PAYLOAD_OPENED = 0x2001,
    EVENT_SHUTDOWN = 0x2002,
};

enum { PAGE_ACTION_BUTTON = 0, PAGE_ACTION_SHOW = 1, PAGE_ACTION_INSTALLED = 2 };

int32_t ProductScript(uint32_t code, uint32_t action, uintptr_t detail);
