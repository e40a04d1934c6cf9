// The whole run of the setup program, from start-up to the optional launch; gives the
// exit code (common/exit_codes.h).
#pragma once
#include <windows.h>

int runSetup(HINSTANCE instance, int showCommand);
