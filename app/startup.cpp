#include "app/startup.h"
#include "app/backgrounds.h"
#include "app/folder_browser.h"
#include "app/main_window.h"
#include "app/page_protocol.h"
#include "app/path_text.h"
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/setup_arguments.h"
#include "app/shell_folders.h"
#include "app/silent_install.h"
#include "app/system_checks.h"
#include "app/windows_version.h"
#include "common/exit_codes.h"
#include "common/run_lock.h"
#include "common/fixed_text.h"
#include "common/system_dlls.h"
#include "install/background_check.h"
#include "install/installed_entry.h"
#include "app/payload_resource.h"
#include "app/run_account.h"
#include <shellapi.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

enum { DEFAULT_ICON = 2102 };

static const char setupName[] = "JovSetup";

// The last line of a silent run's account.
static void accountExit(int code) {
    static const char* const meanings[] = {
        "installed", "the installation failed", "wrong command line", "the setup file is corrupt or unusable",
        "cancelled", "refused by the system checks"};
    const char* meaning = code >= 0 && code <= ExitRefused ? meanings[code]
                          : code == ExitBusy           ? RUN_BUSY_TEXT
                          : code == ExitNewerInstalled ? "a newer version is installed"
                          : code == ExitRestartNeeded  ? "installed; a restart completes it"
                                                       : "?";
    char text[96];
    snprintf(text, sizeof text, "%d (%s)", code, meaning);
    accountLine("Exit code", text);
}

// Ends a run that could not start: the message in a box, or in a silent run in the
// account, and the exit code.
static void stopRun(const char* text, const char* caption, int code) {
    // A silent run must not wait for someone to close a box.
    if (setup.silent)
        accountLine("Error", text);
    else
        MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONSTOP);
    accountExit(code);
    ExitProcess(code);
}

// The product's lock, held from before anything of the product is read until the
// process ends.
static RunLock productLock;

// Another setup or the uninstaller of the same product is running: the wizard says so
// and waits for Retry; an unattended run ends with ExitBusy at once.
static void takeProductLock() {
    char name[RUN_LOCK_NAME_CAPACITY];
    runLockName(setup.productName, name);
    char text[SCRATCH_CAPACITY];
    snprintf(text, sizeof text,
             "JovSetup cannot go on: %s.\r\n\r\nWhen it has finished, click Retry.", RUN_BUSY_TEXT);
    while (takeRunLock(&productLock, name, 0) != RunLockTaken) {
        if (setup.silent || MessageBoxA(nullptr, text, setup.caption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) {
            if (setup.silent) accountLine("Error", RUN_BUSY_TEXT);
            accountExit(ExitBusy);
            ExitProcess(ExitBusy);
        }
    }
}

static void releaseShell() {
    // The allocator is a COM object, so it goes before CoUninitialize; the null keeps a later call
    // from releasing it twice.
    if (setup.shellAllocator) setup.shellAllocator->Release();
    setup.shellAllocator = nullptr;
    CoUninitialize();
}

// The script may name the reason in scriptErrorText; it goes on a line of its own.
static void startupFailed() {
    // Comes first because stopRun ends the process and nothing after it would run.
    releaseShell();
    char text[SCRATCH_CAPACITY] = "JovSetup failed!";
    if (setup.scriptErrorText) {
        appendText(text, "\r\n");
        // Cut to the room left after the first line, so a long reason loses its end but the
        // heading stays.
        copyTextCut(text + strlen(text), sizeof text - strlen(text), setup.scriptErrorText);
    }
    stopRun(text, setup.caption, ExitUnreadable);
}

// An installed copy of the product is where this setup goes unless told otherwise;
// one of a newer version is replaced by this older one only when the user says so (in
// the wizard) or the command line does (/ALLOWDOWNGRADE). Nothing is written before.
static void meetInstalledCopy(const SetupArguments& args) {
    InstalledEntry installed;
    if (readInstalledEntry(setup.productName, &installed)) return;
    copyText(setup.installFolder, installed.folder);
    if (compareVersions(setup.versionText, installed.version) >= 0) return;
    char text[SCRATCH_CAPACITY];
    snprintf(text, sizeof text, "%s version %s is installed, which is newer than version %s of this setup.",
             setup.productName, installed.version, setup.versionText);
    if (setup.silent) {
        if (args.allowDowngrade) return;
        accountLine("Refused", text);
        accountLine("Refused", "/ALLOWDOWNGRADE installs this version over it.");
    } else {
        appendText(text, "\r\n\r\nDo you want to replace it with this older version?");
        if (MessageBoxA(nullptr, text, setup.caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) return;
    }
    releaseShell();
    accountExit(ExitNewerInstalled);
    ExitProcess(ExitNewerInstalled);
}

static void prepareFolders() {
    char windows[TEXT_CAPACITY];
    windowsFolder(windows, sizeof windows);
    strcpy(setup.installFolder, windows);
    addBackslash(setup.installFolder);
    setup.groupName[0] = '\0';
    // The NT family has common folders shared by its users; elsewhere the user's own folders are
    // taken. Needs setup.osType, so detection must come before this function.
    bool nt = (setup.osType & OS_NT_FAMILY) != 0;
    resolveShellFolder(nt ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS, setup.programsFolder,
                       sizeof setup.programsFolder);
    // With the group name still empty, the group folder is the programs folder itself.
    strcpy(setup.groupFolder, setup.programsFolder);
    resolveShellFolder(nt ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY,
                       setup.desktopFolder, sizeof setup.desktopFolder);
}

static void initialState(HINSTANCE instance) {
    setup.instance = instance;
    // Each OS code shares a bit with 0xFFFF, even OS_UNKNOWN, so this mask refuses no system until
    // it is narrowed.
    setup.supportedOsMask = 0xFFFF;
    setup.requiredSize = 0xFFFFFFFFu;
    setup.exitCode = ExitCancelled;  // until an installation succeeds or fails
}

// The command line decides between the wizard and a silent run; a wrong one ends the
// run with ExitUsage, shown in a box unless /S asked for silence.
static void readCommandLine(SetupArguments* args) {
    const char* problem = nullptr;
    int wrong = parseSetupArguments(GetCommandLineA(), args, &problem);
    // Set before the first possible exit, since stopRun chooses between box and account by it.
    setup.silent = args->silent;
    // The account starts before a wrong command line is reported, so that the error can be written
    // to it.
    if (setup.silent && args->accountPath[0]) {
        copyTextCut(setup.accountPath, args->accountPath);
        if (startAccount("JovSetup silent install")) {
            setup.accountPath[0] = '\0';
            ExitProcess(ExitUsage);  // the account asked for cannot be written
        }
    }
    if (!wrong) return;
    char fault[SCRATCH_CAPACITY], text[SCRATCH_CAPACITY];
    snprintf(fault, sizeof fault, "The command line is wrong: %s.", problem);
    snprintf(text, sizeof text,
             "Usage: setup.exe [/S [/G=group] [/LOG=file] [/D=folder]]\r\n\r\n%s"
             "\r\n\r\nWithout arguments the setup shows its wizard. /S installs without asking: /G= names the "
             "Start menu group, /LOG= a file for an account of the run, and /D=, which comes last, the "
             "installation folder with its drive letter.",
             fault);
    // The account gets just the fault; the box shows the usage with the fault in its middle.
    stopRun(setup.silent ? fault : text, setupName, ExitUsage);
}

int runSetup(HINSTANCE instance, int showCommand) {
    initialState(instance);
    SetupArguments args;
    readCommandLine(&args);
    if (FAILED(CoInitialize(nullptr))) stopRun("Could not initialize COM!", setupName, ExitFailed);
    if (FAILED(SHGetMalloc(&setup.shellAllocator)) || !setup.shellAllocator) {
        setup.shellAllocator = nullptr;
        CoUninitialize();
        stopRun("Could not allocate shell's IMalloc interface!", setupName, ExitFailed);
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
    // The product is named: nothing of it is read or written before its lock is ours.
    takeProductLock();
    meetInstalledCopy(args);
    // The script has named the control stage: the check can start on its own thread.
    startBackgroundCheck();

    if (setup.silent) {
        int code = runSilentInstall(args);
        releaseBackgrounds();
        ProductScript(EVENT_SHUTDOWN, 0, 0);
        releaseShell();
        accountExit(code);
        return code;
    }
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
    // Nothing installed: no folder the browser made is in use.
    if (setup.exitCode != ExitDone) removeUnusedNewFolders("", "");
    if (setup.launchAtExit == 1)
        ShellExecuteA(nullptr, nullptr, setup.launchFile, setup.launchArgs, nullptr, SW_SHOWNORMAL);
    return static_cast<int>(msg.wParam);
}
