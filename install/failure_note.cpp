#include "install/failure_note.h"
#include "app/setup_state.h"
#include "common/fixed_text.h"
#include <stdio.h>
#include <string.h>

void noteFailure(const char* object, uint32_t error) {
    if (setup.failureObject[0] || !object) return;
    copyTextCut(setup.failureObject, object[0] ? object : "(no name)");
    setup.failureError = error;
}

void takeFailure(char* out, uint32_t capacity) {
    out[0] = '\0';
    if (!setup.failureObject[0] || capacity == 0) return;
    char reason[SCRATCH_CAPACITY];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             setup.failureError, 0, reason, sizeof reason, nullptr);
    while (n && (reason[n - 1] == '\r' || reason[n - 1] == '\n' || reason[n - 1] == ' ')) n--;
    reason[n] = '\0';
    if (!n) snprintf(reason, sizeof reason, "system error %lu", static_cast<unsigned long>(setup.failureError));
    snprintf(out, capacity, "%s: %s", setup.failureObject, reason);
    forgetFailure();
}

void forgetFailure() {
    setup.failureObject[0] = '\0';
    setup.failureError = 0;
}
