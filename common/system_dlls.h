// DLLs outside the always-loaded system set (common controls, waveform audio) are
// never imported: a planted copy beside the program, or on the PATH, would run with
// the program's rights. They are loaded here at run time from the system folder only,
// after the search path of the whole process has been narrowed.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

// Narrows the DLL search of the process to the system folder and drops the current
// folder from it. First thing in WinMain. Both functions are looked up at run time:
// 2000 and XP lack the first, 2000 also the second.
void restrictDllSearch();

// Loads fileName ("winmm.dll") from the system folder by its full path; null when it
// is missing or the path does not fit.
HMODULE loadSystemDll(const char* fileName);

struct CommonControlsCalls {
    BOOL(WINAPI* initEx)(const INITCOMMONCONTROLSEX*);
    HIMAGELIST(WINAPI* loadImageA)(HINSTANCE, LPCSTR, int, int, COLORREF, UINT, UINT);
};

struct WaveOutCalls {
    MMRESULT(WINAPI* open)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
    MMRESULT(WINAPI* close)(HWAVEOUT);
    MMRESULT(WINAPI* prepareHeader)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* unprepareHeader)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* write)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* pause)(HWAVEOUT);
    MMRESULT(WINAPI* reset)(HWAVEOUT);
};

// The functions of comctl32 and winmm. Each loads its DLL on the first call and then
// answers the same table, or null when the DLL or any function of the table is
// missing. The first call of each is made on the wizard's thread, before any other
// thread uses the table.
const CommonControlsCalls* commonControls();
const WaveOutCalls* waveOut();
