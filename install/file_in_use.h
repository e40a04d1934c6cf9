// A file that another program holds so that it cannot be written where it is: the
// image of a running program (Windows lets it be renamed, but neither written nor
// deleted while the program runs) or a file opened without write sharing. The wizard
// names such a file before it is replaced and waits for the program to let it go; an
// unattended run replaces it through a set-aside copy or at the next restart.
#pragma once
#include <windows.h>

bool heldByAnotherProgram(const char* path);

enum HeldFileAnswer {
    HeldFileFree,       // nobody holds it
    HeldFileFreed,      // the user closed the program that held it
    HeldFileStillHeld,  // an unattended run: it is replaced as it is held
    HeldFileCancelled,  // the user chose Cancel: abortRequested is set
};

// Asks with Retry and Cancel, owned by parent, for as long as path is held. A silent
// run asks nothing.
HeldFileAnswer settleHeldFile(HWND parent, const char* path);
