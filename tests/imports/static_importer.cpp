// The control: a program that imports winmm and comctl32 the ordinary way, as the
// setup once did. With native DLLs preferred it loads the copies planted beside it,
// which shows that the planted-DLL test can see a load.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <stdio.h>

int main() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    printf("devices %u, controls %d\n", waveOutGetNumDevs(), InitCommonControlsEx(&controls));
    return 0;
}
