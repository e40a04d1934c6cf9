// The whole run of the setup program, from start-up to the optional launch.
#pragma once
#include <windows.h>

int runSetup(HINSTANCE instance, int showCommand);
