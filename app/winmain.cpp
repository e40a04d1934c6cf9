// The setup program's entry point.
#include "app/startup.h"
#include "common/system_dlls.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    restrictDllSearch();
    return runSetup(instance, showCommand);
}
