#include "app/startup.h"
#include "app/backgrounds.h"
#include "app/main_window.h"
#include "app/page_protocol.h"
#include "app/path_text.h"
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/shell_folders.h"
#include "app/system_checks.h"
#include "app/windows_version.h"
#include "common/system_dlls.h"
#include "payload/payload_resource.h"
#include <shellapi.h>
#include <shlobj.h>
#include <string.h>

enum { DEFAULT_ICON = 2102 };

static const char setupName[] = "JovSetup";

static void stopWithBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONSTOP);
    ExitProcess(0);
}

static void releaseShell() {
    if (setup.shellAllocator) setup.shellAllocator->Release();
    setup.shellAllocator = nullptr;
    CoUninitialize();
}

static void startupFailed() {
    releaseShell();
    stopWithBox("JovSetup failed!", setup.caption);
}

static void prepareFolders() {
    char windows[TEXT_CAPACITY];
    windowsFolder(windows, sizeof windows);
    strcpy(setup.installFolder, windows);
    addBackslash(setup.installFolder);
    setup.groupName[0] = '\0';
    bool nt = (setup.osType & OS_NT_FAMILY) != 0;
    resolveShellFolder(nt ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS, setup.programsFolder,
                       sizeof setup.programsFolder);
    strcpy(setup.groupFolder, setup.programsFolder);
    resolveShellFolder(nt ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY,
                       setup.desktopFolder, sizeof setup.desktopFolder);
}

static void initialState(HINSTANCE instance) {
    setup.instance = instance;
    setup.supportedOsMask = 0xFFFF;
    setup.requiredSize = 0xFFFFFFFFu;
}

int runSetup(HINSTANCE instance, int showCommand) {
    initialState(instance);
    if (FAILED(CoInitialize(nullptr))) stopWithBox("Could not initialize COM!", setupName);
    if (FAILED(SHGetMalloc(&setup.shellAllocator)) || !setup.shellAllocator) {
        setup.shellAllocator = nullptr;
        CoUninitialize();
        stopWithBox("Could not allocate shell's IMalloc interface!", setupName);
    }
    emptyInstallLog(&setup.installLog);
    setup.osType = detectWindowsVersion(&setup.osMajor, &setup.osMinor, &setup.osBuild);
    strcpy(setup.caption, setupName);
    prepareFolders();
    // Every text the product script fills starts empty.
    char* const texts[] = {setup.productName, setup.mainExe,        setup.versionText,
                           setup.companyName, setup.webSite,        setup.installLogPath,
                           setup.launchArgs,  setup.lastKeyPath};
    for (char* text : texts) text[0] = '\0';

    if (ProductScript(EVENT_STARTUP, 0, 0) != ANSWER_DONE) startupFailed();
    if (setup.iconId == 0) setup.iconId = DEFAULT_ICON;
    if (setup.payloadResourceId == 0 || openPayload() != 0) startupFailed();
    clearBackgrounds();
    if (ProductScript(EVENT_PAYLOAD_OPENED, 0, 0) != ANSWER_DONE) startupFailed();

    SystemParametersInfoA(SPI_GETWORKAREA, 0, &setup.workArea, 0);
    if (createMainWindow(showCommand)) startupFailed();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    if (const CommonControlsCalls* calls = commonControls()) calls->initEx(&controls);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (setup.pageWindow && IsDialogMessageA(setup.pageWindow, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    releaseBackgrounds();
    ProductScript(EVENT_SHUTDOWN, 0, 0);
    releaseShell();
    if (setup.launchAtExit == 1)
        ShellExecuteA(nullptr, nullptr, setup.launchFile, setup.launchArgs, nullptr, SW_SHOWNORMAL);
    return static_cast<int>(msg.wParam);
}
