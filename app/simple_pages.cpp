// The welcome, licence and finish pages: text, buttons and nothing else.
#include "app/page_protocol.h"
#include "app/pages.h"
#include "app/reflow_text.h"
#include "app/setup_state.h"
#include "app/setup_texts.h"
#include "common/jov_version.h"
#include "resources/setup_ids.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Pressed buttons as codes; -1 for a control that reports nothing.
struct ButtonCode {
    int control;
    int code;
};

static INT_PTR reportButton(HWND page, WPARAM wParam, const ButtonCode* codes, int count) {
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    for (int i = 0; i < count; ++i) {
        if (codes[i].control == LOWORD(wParam)) {
            postButton(page, codes[i].code);
            return TRUE;
        }
    }
    return FALSE;
}

// The close box and Escape arrive as IDCANCEL: both leave the setup.
static const ButtonCode welcomeButtons[] = {
    {IDC_SECOND_BUTTON, BUTTON_LEAVE}, {IDC_FIRST_BUTTON, BUTTON_FORWARD}, {IDCANCEL, BUTTON_LEAVE}};
static const ButtonCode licenceButtons[] = {{IDC_SECOND_BUTTON, BUTTON_BACK},
                                            {IDC_FIRST_BUTTON, BUTTON_FORWARD},
                                            {IDC_LICENCE_EXIT, BUTTON_LEAVE},
                                            {IDCANCEL, BUTTON_LEAVE}};

static INT_PTR CALLBACK welcomeProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;  // the focus starts on "Next --->"
    if (message == WM_COMMAND) return reportButton(page, wParam, welcomeButtons, 3);
    return FALSE;
}

static INT_PTR CALLBACK licenceProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    // Escape in the licence text makes the text send the page a plain close: it
    // leaves as Escape does on every other page.
    if (message == WM_CLOSE) {
        postButton(page, BUTTON_LEAVE);
        return TRUE;
    }
    if (message == WM_COMMAND) return reportButton(page, wParam, licenceButtons, 4);
    return FALSE;
}

static INT_PTR CALLBACK finishProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        bool checked = IsDlgButtonChecked(page, IDC_LAUNCH_CHECK) == BST_CHECKED;
        postButton(page, checked ? BUTTON_FORWARD : BUTTON_LEAVE);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        postButton(page, BUTTON_LEAVE);
        return TRUE;
    }
    return FALSE;
}

int32_t openWelcomePage(int direction, const char* title, const char* text) {
    HWND page = createPage(IDD_WELCOME, welcomeProc, title, text);
    if (page) {
        char version[32];
        snprintf(version, sizeof version, "JovSetup %u.%u", JOV_SETUP_VERSION_MAJOR, JOV_SETUP_VERSION_MINOR);
        SetDlgItemTextA(page, IDC_SETUP_VERSION, version);
    }
    return presentPage(page, direction);
}

int32_t openLicencePage(int direction, const char* title, const char* heading,
                        const char* licence) {
    HWND page = createPage(IDD_LICENCE, licenceProc, title, heading);
    if (page) {
        // Wrapped for a terminal, the text would be wrapped twice: at its own column
        // and again at the box's edge, leaving single words on lines of their own.
        char* paragraphs = strdup(licence);
        if (paragraphs) reflowWrappedText(paragraphs);
        SetDlgItemTextA(page, IDC_LICENCE_TEXT, paragraphs ? paragraphs : licence);
        free(paragraphs);
    }
    return presentPage(page, direction);
}

int32_t openFinishPage(int direction, const char* title, const char* text, const char* label,
                       int checked) {
    HWND page = createPage(IDD_FINISH, finishProc, title, text);
    if (page) {
        if (label) {
            // The label comes from the payload: an "&" in it is shown, not taken as
            // an access key.
            char shown[2 * SCRATCH_CAPACITY];
            if (labelText(shown, sizeof shown, label)) shown[0] = '\0';
            SetDlgItemTextA(page, IDC_LAUNCH_CHECK, shown);
            fitControlText(page, IDC_LAUNCH_CHECK);
            CheckDlgButton(page, IDC_LAUNCH_CHECK, checked ? BST_CHECKED : BST_UNCHECKED);
        } else {
            ShowWindow(GetDlgItem(page, IDC_LAUNCH_CHECK), SW_HIDE);
        }
    }
    return presentPage(page, direction);
}
