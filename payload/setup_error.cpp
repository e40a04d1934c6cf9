#include "payload/setup_error.h"
#include "app/setup_state.h"

int reportSetupError(int code, const char* text) {
    MessageBoxA(setup.mainWindow, setupErrorText(code, text), setup.caption, MB_ICONSTOP | MB_OK);
    return 0;
}
