// The unattended install of setup.exe /S: the wizard's choices taken from the command
// line, the same system checks and the same install worker, with no window, page,
// sound or message box. What happens is written to the account (/LOG=).
#pragma once
#include "app/setup_arguments.h"

// Runs after start-up has read the payload's properties; gives the exit code.
int runSilentInstall(const SetupArguments& args);
