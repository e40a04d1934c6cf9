// The one process-wide record of the setup program.
#pragma once
#include <windows.h>
#include <objidl.h>
#include "install/install_log.h"
#include "install/run_journal.h"
#include "payload/payload_reader.h"

enum { TEXT_CAPACITY = 256, SCRATCH_CAPACITY = 512, MAIN_PROGRAM_CAPACITY = 260 };

struct SetupState {
    // product identity
    char caption[TEXT_CAPACITY];
    char productName[TEXT_CAPACITY];
    char companyName[TEXT_CAPACITY];
    char webSite[TEXT_CAPACITY];
    char versionText[TEXT_CAPACITY];
    char mainExe[TEXT_CAPACITY];

    // folders and paths (folders end in a backslash once prepared)
    char installFolder[TEXT_CAPACITY];
    char productFolder[TEXT_CAPACITY];  // the default location's last component, put below a picked folder
    char programsFolder[TEXT_CAPACITY];
    char groupName[TEXT_CAPACITY];
    char groupFolder[TEXT_CAPACITY];
    char desktopFolder[TEXT_CAPACITY];
    char installLogPath[TEXT_CAPACITY];
    char mainProgramPath[MAIN_PROGRAM_CAPACITY];

    // settings chosen by the product script
    uint32_t payloadResourceId;
    uint32_t iconId;
    int32_t controlStage;
    uint32_t supportedOsMask;
    uint32_t excludedOsMask;
    uint32_t requireAdmin;

    // system facts
    HINSTANCE instance;
    IMalloc* shellAllocator;
    uint32_t osType, osMajor, osMinor, osBuild;
    RECT workArea;
    uint32_t requiredSize;

    // windows and wizard
    HWND mainWindow;
    HWND pageWindow;
    volatile int32_t pageActive;
    int32_t currentPage;
    int32_t scriptPage;
    char pageText[SCRATCH_CAPACITY];
    char secondaryText[SCRATCH_CAPACITY];

    // install and exit
    volatile int32_t abortRequested;
    InstallLog installLog;
    RunJournal runJournal;  // what this run makes, for its rollback
    int32_t launchAtExit;
    char launchFile[TEXT_CAPACITY];
    char launchArgs[TEXT_CAPACITY];
    int32_t exitCode;                   // of common/exit_codes.h; the process ends with it
    int32_t restartNeeded;              // 1: an old file in use goes at the next restart
    int32_t silent;                     // 1: an unattended run, no window and no message box
    char accountPath[TEXT_CAPACITY];    // the silent run's account (/LOG=), or empty

    // install engine memory
    const char* scriptErrorText;
    // The first failure of the step that runs (install/failure_note.h): what, and the
    // system's error code; empty when none.
    char failureObject[TEXT_CAPACITY];
    uint32_t failureError;
    int32_t newerFileAnswer;  // 0 ask, 1 replace all, -1 keep all
    char lastFolderPath[TEXT_CAPACITY];
    char lastKeyPath[TEXT_CAPACITY];
};

extern SetupState setup;          // the record itself (app/setup_state.cpp)
extern PayloadArchive payload;    // the archive mapped from the OSP resource

// The code the process ends with: exitCode, except that an installation which a restart
// of Windows completes ends with ExitRestartNeeded.
int32_t runExitCode();
