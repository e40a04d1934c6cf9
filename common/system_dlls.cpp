#include "common/system_dlls.h"
#include "common/fixed_text.h"

namespace {

// GetProcAddress into a typed pointer; 1 when the function is missing.
template <typename F> int bind(HMODULE module, const char* name, F* slot) {
    FARPROC found = GetProcAddress(module, name);
    *slot = reinterpret_cast<F>(reinterpret_cast<void*>(found));
    return found == nullptr;
}

HMODULE kernel() { return GetModuleHandleA("kernel32.dll"); }

// A table is used whole or not at all: a DLL that lacks one function is treated as
// missing, so that no caller meets a null entry.
struct TableState {
    int tried;
    int complete;
};

CommonControlsCalls controls;
TableState controlsState;
WaveOutCalls wave;
TableState waveState;

}  // namespace

void restrictDllSearch() {
    BOOL(WINAPI * setDefaultDirectories)(DWORD);
    if (!bind(kernel(), "SetDefaultDllDirectories", &setDefaultDirectories))
        setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    BOOL(WINAPI * setDllDirectory)(LPCSTR);
    if (!bind(kernel(), "SetDllDirectoryA", &setDllDirectory)) setDllDirectory("");
}

HMODULE loadSystemDll(const char* fileName) {
    char path[MAX_PATH];
    UINT n = GetSystemDirectoryA(path, sizeof path);
    if (n == 0 || n >= sizeof path || appendText(path, "\\") || appendText(path, fileName)) return nullptr;
    // Where the narrowed search is missing (2000, XP), the DLL's own imports are
    // looked for in its folder first rather than in the program's.
    FARPROC narrowed = GetProcAddress(kernel(), "SetDefaultDllDirectories");
    return LoadLibraryExA(path, nullptr, narrowed ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

const CommonControlsCalls* commonControls() {
    if (!controlsState.tried) {
        controlsState.tried = 1;
        HMODULE dll = loadSystemDll("comctl32.dll");
        controlsState.complete = dll && !bind(dll, "InitCommonControlsEx", &controls.initEx) &&
                                 !bind(dll, "ImageList_LoadImageA", &controls.loadImageA);
    }
    return controlsState.complete ? &controls : nullptr;
}

const WaveOutCalls* waveOut() {
    if (!waveState.tried) {
        waveState.tried = 1;
        HMODULE dll = loadSystemDll("winmm.dll");
        waveState.complete = dll && !bind(dll, "waveOutOpen", &wave.open) &&
                             !bind(dll, "waveOutClose", &wave.close) &&
                             !bind(dll, "waveOutPrepareHeader", &wave.prepareHeader) &&
                             !bind(dll, "waveOutUnprepareHeader", &wave.unprepareHeader) &&
                             !bind(dll, "waveOutWrite", &wave.write) &&
                             !bind(dll, "waveOutPause", &wave.pause) &&
                             !bind(dll, "waveOutReset", &wave.reset);
    }
    return waveState.complete ? &wave : nullptr;
}
