// The checks of the system before the installation: Windows version, administrator
// rights, free disk space, and the warnings that report them.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "app/setup_state.h"

uint32_t detectWindowsVersion(uint32_t* major, uint32_t* minor, uint32_t* build);
int canWriteMachineSoftware();
// Picks GetDiskFreeSpaceExA when this Windows has it, else GetDiskFreeSpaceA.
void probeFreeSpaceFunction();
// Free bytes on the drive of the root path; -1 when the query fails.
int64_t freeDiskSpace(const char* root);

// The rules applied to the current setup state.
bool systemIncompatible();
bool adminRightsMissing();

// The warning box of a refusal; the run's exit code becomes ExitRefused.
void showRefusal(HWND owner, const char* text);
void showIncompatibleMessage(HWND owner);
void showAdminMessage(HWND owner);
// The checks before the install begins, in order: Windows version, rights, free space
// on the drive of installFolder for requiredSize. 0 when all pass; 1 with the first
// refusal's message in text.
int installRefusal(char (&text)[SCRATCH_CAPACITY]);
