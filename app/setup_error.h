// The setup error box shown while the setup runs.
#pragma once

enum {
    SETUP_ERROR_GENERIC = 0,
    SETUP_ERROR_TEXT = 1,     // the caller's own text
    SETUP_ERROR_CORRUPT = 2,
    SETUP_ERROR_FILE_IO = 3,
};

// The message of a code; text is the caller's for SETUP_ERROR_TEXT (null gives "").
const char* setupErrorText(int code, const char* text);
// Shows the box owned by setup.mainWindow with setup.caption, or in a silent run
// writes the message to its account; always answers 0. The run then ends with
// ExitUnreadable for the corrupt-archive message, ExitFailed for the others.
int reportSetupError(int code, const char* text);
