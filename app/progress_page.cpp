// The progress page: three bars the install worker fills, Abort while it runs,
// Next once it has finished.
#include "app/page_protocol.h"
#include "app/pages.h"
#include "app/path_text.h"
#include "app/setup_state.h"
#include "app/setup_texts.h"
#include "install/install_worker.h"
#include "install/install_pause.h"
#include "app/setup_error.h"
#include "resources/setup_ids.h"
#include <commctrl.h>

static const char abortQuestion[] =
    "JovSetup is busy installing files. It is far better to let it finish, then remove the "
    "application with Add/Remove Programs rather than abort it now. Do you really wish to abort "
    "this process?";

enum { WORKER_END_WAIT_MS = 5000 };

static HANDLE installWorker;  // kept so that the main window knows when it has ended

int installWorkerRunning() {
    return installWorker && WaitForSingleObject(installWorker, 0) == WAIT_TIMEOUT;
}

void awaitInstallWorker() {
    if (installWorker) WaitForSingleObject(installWorker, WORKER_END_WAIT_MS);
}

// The install waits while the question is open: Yes always finds it unfinished and
// undoes it, No lets it go on where it stopped.
static void askAbort(HWND page) {
    if (!pageTakesButtons(page)) return;  // the question is open already
    if (pauseInstall()) return;           // complete: Next is on its way
    if (MessageBoxA(page, abortQuestion, setup.caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
        IDYES) {
        EnableWindow(GetDlgItem(page, IDC_SECOND_BUTTON), FALSE);
        setup.abortRequested = 1;
    }
    resumeInstall();
}

static INT_PTR CALLBACK progressProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        static const int bars[] = {IDC_BAR_INTEGRITY, IDC_BAR_COPY, IDC_BAR_SYSTEM};
        for (int bar : bars) {
            SendDlgItemMessageA(page, bar, PBM_SETRANGE, 0, MAKELPARAM(0, 200));
            SendDlgItemMessageA(page, bar, PBM_SETPOS, 0, 0);
        }
        EnableWindow(GetDlgItem(page, IDC_FIRST_BUTTON), FALSE);
        setup.abortRequested = 0;
        resetInstallPause();
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_SECOND_BUTTON: askAbort(page); return TRUE;
    case IDC_FIRST_BUTTON: postButton(page, BUTTON_FORWARD); return TRUE;
    case IDCANCEL: return TRUE;  // no close box, and Escape does not leave
    }
    return FALSE;
}

void prepareInstallPaths() {
    addBackslash(setup.groupFolder);
    addBackslash(setup.installFolder);
    // A log path that would not fit stays empty; the worker then reports that it
    // could not write the log.
    if (composeInstallLogPath(setup.installLogPath, sizeof setup.installLogPath,
                              setup.installFolder, setup.mainExe))
        setup.installLogPath[0] = '\0';
}

int32_t openProgressPage(int direction, const char* title, const char* text) {
    prepareInstallPaths();
    HWND page = createPage(IDD_PROGRESS, progressProc, title, text);
    int32_t answer = presentPage(page, direction);
    // One run installs once: a progress page opened again would start a second
    // worker on the same files and the same log.
    if (page && !installWorker) {
        installWorker = CreateThread(nullptr, 0, InstallWorker, nullptr, 0, nullptr);
        if (!installWorker) {
            // Without a worker nobody would ever end this page.
            reportSetupError(SETUP_ERROR_GENERIC, nullptr);
            postButton(page, BUTTON_LEAVE);
        }
    }
    return answer;
}
