// The checks of the system before the installation: Windows version, administrator
// rights, free disk space, and the warnings that report them.
#pragma once
#include <windows.h>
#include <stdint.h>

uint32_t detectWindowsVersion(uint32_t* major, uint32_t* minor, uint32_t* build);
int canWriteMachineSoftware();
// Picks GetDiskFreeSpaceExA when this Windows has it, else GetDiskFreeSpaceA.
void probeFreeSpaceFunction();
// Free bytes on the drive of the root path; -1 when the query fails.
int64_t freeDiskSpace(const char* root);

// The rules applied to the current setup state.
bool systemIncompatible();
bool adminRightsMissing();

void showIncompatibleMessage(HWND owner);
void showAdminMessage(HWND owner);
void showDiskSpaceMessage(HWND owner, const char* root);
