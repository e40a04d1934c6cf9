/*
 * Turns an error code into its message without touching the setup state; SETUP_ERROR_TEXT hands
 * back the caller's own pointer, not a copy.
 */
#include "app/setup_error.h"

const char* setupErrorText(int code, const char* text) {
    switch (code) {
    case SETUP_ERROR_TEXT: return text ? text : "";
    case SETUP_ERROR_CORRUPT:
        return "This setup file is corrupt! Please download the file again before re-running it.";
    case SETUP_ERROR_FILE_IO:
        return "JovSetup encountered a file I/O error. Make sure all other programs are closed before "
               "re-running the program.";
    // Codes outside the enum end here too, like SETUP_ERROR_GENERIC.
    default:
        return "JovSetup encountered an error! Make sure all other programs are closed before re-running "
               "the program. If the problem persists, download the setup file again.";
    }
}
