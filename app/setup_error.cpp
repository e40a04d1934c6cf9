/*
 * Stores the exit code before the message goes out, so it is already set while the modal box waits
 * for the user.
 */
#include "app/setup_error.h"
#include "app/setup_state.h"
#include "app/run_account.h"
#include "common/exit_codes.h"

int reportSetupError(int code, const char* text) {
    // Every setup error ends the run.
    setup.exitCode = code == SETUP_ERROR_CORRUPT ? ExitUnreadable : ExitFailed;
    if (setup.silent) {
        accountLine("Error", setupErrorText(code, text));
        return 0;
    }
    MessageBoxA(setup.mainWindow, setupErrorText(code, text), setup.caption, MB_ICONSTOP | MB_OK);
    return 0;
}
