// Whether a product script can install a payload: the faults that would stop the
// setup or leave a broken install, and the softer findings worth a warning.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "payload/payload_reader.h"

enum CheckScript { CHECK_SCRIPT_GENERIC, CHECK_SCRIPT_DEMO };

struct CheckFinding {
    int warning;     // 0: the payload is refused
    int32_t entry;   // the entry to blame, -1 when none is
    std::string text;
};

// The script named "generic" or "demo", or -1.
int checkScriptByName(const char* name);

// CHECK_UNINSTALLER_ADDED: the payload is a manifest's that `jov make-setup` completes
// with the project's own JOV_UI.EXE, so a missing one is a note, not a fault.
enum { CHECK_UNINSTALLER_ADDED = 1 };

// Every finding in entry order, then those that no entry carries.
std::vector<CheckFinding> checkPayload(const PayloadArchive& archive, int script, unsigned flags = 0);
