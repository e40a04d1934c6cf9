// Carrying out one step of a removal plan on this machine.
#pragma once
#include <windows.h>
#include "uninstall/removal_plan.h"

enum StepOutcome {
    StepRemoved,       // removed, or already gone
    StepKeptNotEmpty,  // a folder or key that still holds something
    StepFailed,
    StepThroughLink,   // not touched: the path is a link or leads through one
    StepElsewhere,     // not touched: opened, the path turned out to lead to another place
};

// The functions that remove a file through the handle it was checked with (Windows
// Vista and later), looked up at run time and null where the system lacks them; and
// where the shell folders really lie, since the system may keep one elsewhere (Wine
// makes the desktop a link to the home folder).
struct FileRemoval {
    DWORD(WINAPI* finalPathByHandle)(HANDLE file, LPSTR path, DWORD capacity, DWORD flags);
    BOOL(WINAPI* informationByHandle)(HANDLE file, int infoClass, LPVOID info, DWORD size);
    BOOL(WINAPI* setInformationByHandle)(HANDLE file, int infoClass, LPVOID info, DWORD size);
    char shownFolders[4][PLAN_PATH_CAPACITY];  // "" unused
    char realFolders[4][PLAN_PATH_CAPACITY];
};

void prepareFileRemoval(const RemovalContext& context, FileRemoval* removal);

// A StepOutcome; after StepFailed the thread's last error is the system's reason.
int carryOutStep(const RemovalStep& step, const FileRemoval& removal);
