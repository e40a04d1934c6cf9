// The install worker thread.
#pragma once
#include <windows.h>
#include <stdint.h>

// Thread procedure started by the progress page; takes no argument.
DWORD WINAPI InstallWorker(LPVOID unused);
