// The install worker thread.
#pragma once
#include <windows.h>
#include <stdint.h>

// Thread procedure started by the progress page, or by the silent run, which waits
// for it; takes no argument and leaves the run's outcome in setup.exitCode.
DWORD WINAPI InstallWorker(LPVOID unused);
