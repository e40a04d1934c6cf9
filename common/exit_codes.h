// The exit codes of the setup program and of the uninstaller, one table for both so
// that a deployment script reads them alike. Listed in the README.
#pragma once

enum ExitCode {
    ExitDone = 0,        // installed / removed
    ExitFailed = 1,      // the install failed / removed except the items reported
    ExitUsage = 2,       // the command line is wrong
    ExitUnreadable = 3,  // setup file corrupt or unusable / install log refused
    ExitCancelled = 4,   // the user cancelled or aborted / chose not to remove
    ExitRefused = 5,     // refused by the system checks (Windows version, rights, disk space)
    ExitLogMissing = 6,  // uninstaller: the install log is not there; nothing was removed
    // The codes deployment tools know from Windows Installer:
    ExitBusy = 1618,           // another setup or uninstall is running: try again later
    ExitNewerInstalled = 1638, // a newer version of the product is installed
    ExitRestartNeeded = 3010,  // done, but what was in use goes when Windows restarts
};

// The text of the busy case, the same for the setup and the uninstaller.
constexpr char RUN_BUSY_TEXT[] = "another setup or uninstall is running";
