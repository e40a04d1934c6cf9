// The locations page: installation folder, Start menu group, disk space and Windows
// version, with the checks that guard "Begin Installing Files --->".
#include "app/display_path.h"
#include "app/folder_browser.h"
#include "app/page_protocol.h"
#include "app/pages.h"
#include "app/path_text.h"
#include "app/setup_state.h"
#include "common/size_text.h"
#include "app/system_checks.h"
#include "app/windows_version.h"
#include "resources/setup_ids.h"
#include <ctype.h>
#include <stdio.h>

static const char groupPrefix[] = "Start->Programs";
static const char groupSeparator[] = "->";

// Shows the group relative to programsFolder, whose place the prefix takes; a group equal to
// programsFolder shows as the prefix alone.
static void showGroup(HWND page) {
    char shown[TEXT_CAPACITY];
    displayPath(groupPrefix, shown, sizeof shown, setup.programsFolder, groupSeparator,
                setup.groupFolder);
    SetDlgItemTextA(page, IDC_GROUP, shown);
}

static void showFreeSpace(HWND page) {
    const char* folder = setup.installFolder;
    char label[32] = "Available space:";
    // "d:\Demo" gives "Available space on D:", while a path without a drive letter, such as a
    // network share, keeps the general label.
    if (folder[0] && folder[1] == ':')
        snprintf(label, sizeof label, "Available space on %c:", toupper((unsigned char)folder[0]));
    SetDlgItemTextA(page, IDC_FREE_LABEL, label);
    if (!folder[0]) {
        SetDlgItemTextA(page, IDC_FREE_SIZE, "-");
        return;
    }
    char root[TEXT_CAPACITY];
    rootOfPath(folder, root, sizeof root);
    SetDlgItemTextA(page, IDC_FREE_SIZE, formatSize(static_cast<uint64_t>(freeDiskSpace(root))));
}

static void fillFields(HWND page) {
    removeBackslash(setup.installFolder);  // held without it while this page is shown
    SetDlgItemTextA(page, IDC_INSTALL_FOLDER, setup.installFolder);
    showGroup(page);
    SetDlgItemTextA(page, IDC_REQUIRED_SIZE, formatSize(setup.requiredSize));
    showFreeSpace(page);
    SetDlgItemTextA(page, IDC_OS_NAME, windowsVersionName(setup.osType));
    // Three 32-bit numbers of up to ten digits, two dots and the terminator need at most 33 bytes.
    char numbers[48];
    snprintf(numbers, sizeof numbers, "%u.%u.%u", setup.osMajor, setup.osMinor, setup.osBuild);
    SetDlgItemTextA(page, IDC_OS_NUMBERS, numbers);
}

static void beginInstalling(HWND page) {
    char text[SCRATCH_CAPACITY];
    // The text is shown only on a nonzero result; in that case no forward code goes out, and the
    // user can change the folders and try again.
    if (installRefusal(text))
        showRefusal(page, text);
    else
        postButton(page, BUTTON_FORWARD);
}

static void chooseFolder(HWND page) {
    int chosen = browseForFolder("", "", "\\", setup.installFolder, page, "Choose installation folder", 1,
                                 setup.productFolder);
    removeUnusedNewFolders(setup.installFolder, setup.groupFolder);
    if (!chosen) return;
    removeBackslash(setup.installFolder);
    SetDlgItemTextA(page, IDC_INSTALL_FOLDER, setup.installFolder);
    showFreeSpace(page);
}

static void chooseGroup(HWND page) {
    int chosen = browseForFolder(setup.programsFolder, groupPrefix, groupSeparator, setup.groupFolder, page,
                                 "Choose start menu group", 0, "");
    removeUnusedNewFolders(setup.installFolder, setup.groupFolder);
    if (chosen) showGroup(page);
}

static INT_PTR CALLBACK locationsProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        fillFields(page);
        SetFocus(GetDlgItem(page, IDC_FIRST_BUTTON));  // not the read-only folder field
        return FALSE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    // These two open no box, so they are handled before the check below; the main window tests the
    // page again before it acts on a code.
    switch (LOWORD(wParam)) {
    case IDCANCEL: postButton(page, BUTTON_LEAVE); return TRUE;
    case IDC_SECOND_BUTTON: postButton(page, BUTTON_BACK); return TRUE;
    }
    // A second click dispatched by the loop of a box or browser this page has open
    // would open another one over it.
    if (!pageTakesButtons(page)) return TRUE;
    switch (LOWORD(wParam)) {
    case IDC_FIRST_BUTTON: beginInstalling(page); return TRUE;
    case IDC_BROWSE_FOLDER: chooseFolder(page); return TRUE;
    case IDC_BROWSE_GROUP: chooseGroup(page); return TRUE;
    }
    return FALSE;
}

int32_t openLocationsPage(int direction, const char* title, const char* text,
                          uint32_t requiredSize) {
    // Settled on the first visit only: a later call keeps the stored size, whatever it passes.
    // This has to come before createPage, because fillFields displays the size while the dialog is
    // being initialised.
    if (setup.requiredSize == REQUIRED_SIZE_COMPUTE)
        setup.requiredSize = requiredSize == REQUIRED_SIZE_COMPUTE
                                 ? requiredInstallSize(payload, setup.controlStage)
                                 : requiredSize;
    HWND page = createPage(IDD_LOCATIONS, locationsProc, title, text);
    if (!page) return ANSWER_LEAVE;
    slidePageIn(page, direction);
    // The notices are posted, not shown directly, so they open after this function has returned
    // with the page active. An incompatible system takes precedence, and the missing rights are
    // then not reported.
    if (systemIncompatible())
        PostMessageA(setup.mainWindow, WM_SETUP_INCOMPATIBLE, 0, 0);
    else if (adminRightsMissing())
        PostMessageA(setup.mainWindow, WM_SETUP_NOT_ADMIN, 0, 0);
    // The main window ignores button codes until this is 1, so a click during the slide has no
    // effect there.
    setup.pageActive = 1;
    return ANSWER_STAY;
}
