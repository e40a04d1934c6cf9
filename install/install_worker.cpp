#include "install/install_worker.h"
#include "install/install_pause.h"
#include "install/background_check.h"
#include "install/extract_entry.h"
#include "install/earlier_leftovers.h"
#include "install/entry_text.h"
#include "install/failure_note.h"
#include "install/file_date.h"
#include "install/log_file.h"
#include "install/progress_bars.h"
#include "install/register_product.h"
#include "install/restart_replacements.h"
#include "install/run_journal.h"
#include "install/shortcuts.h"
#include "app/setup_state.h"
#include "app/page_protocol.h"
#include "payload/archive_names.h"
#include "payload/name_rules.h"
#include "app/run_account.h"
#include "app/setup_error.h"
#include "common/exit_codes.h"
#include "common/fixed_text.h"
#include "common/run_lock.h"
#include <objbase.h>
#include <stdio.h>

enum { PROGRESS_FULL = 200 };

static void reportValidation(void*, uint32_t position, uint32_t total) {
    setProgress(static_cast<int32_t>(position), total, -1, 0, -1, 0);
}

// The exit code of an install event's answer, or of the default that the script left
// to us: ExitDone to go on; failures have been reported.
static int scriptAnswerCode(int32_t answer) {
    if (answer == ANSWER_FAILED) {
        // InstallWorker clears this text before the run, so one found here was set during it.
        if (setup.scriptErrorText)
            reportSetupError(SETUP_ERROR_TEXT, setup.scriptErrorText);
        else
            reportSetupError(SETUP_ERROR_GENERIC, nullptr);
        return ExitFailed;
    }
    return answer == ANSWER_ABORTED ? ExitCancelled : ExitDone;
}

// Like scriptAnswerCode, but a failure is reported as a file error, whichever built-in step it
// came from. An answer that is neither failed nor aborted counts as done.
static int defaultStepCode(int32_t answer) {
    if (answer == ANSWER_FAILED) {
        reportSetupError(SETUP_ERROR_FILE_IO, nullptr);
        return ExitFailed;
    }
    return answer == ANSWER_ABORTED ? ExitCancelled : ExitDone;
}

static int checkIntegrity() {
    // The script gets the address of the abort flag, not its value, so it can see a cancel that
    // comes while it is running.
    int32_t answer = ProductScript(EVENT_INTEGRITY_CHECK, 0, reinterpret_cast<uintptr_t>(&setup.abortRequested));
    if (answer != ANSWER_NOT_HANDLED) return scriptAnswerCode(answer);
    ProgressSink sink = {reportValidation, nullptr};
    if (awaitBackgroundCheck(&sink)) return ExitDone;
    reportSetupError(SETUP_ERROR_CORRUPT, nullptr);
    return ExitUnreadable;
}

// Names decide where files, links and registry keys go. They are checked whoever did
// the integrity check, before the first file is written, by the rules `jov check` and
// `jov verify` apply too.
static int checkNames() {
    if (firstBadEntryName(payload, setup.controlStage) < 0) return ExitDone;
    reportSetupError(SETUP_ERROR_CORRUPT, nullptr);
    return ExitUnreadable;
}

static int copyFiles() {
    int32_t answer = ProductScript(EVENT_COPY_FILES, 0, reinterpret_cast<uintptr_t>(&setup.abortRequested));
    if (answer != ANSWER_NOT_HANDLED) return scriptAnswerCode(answer);
    answer = runCopyStages();
    if (answer == ANSWER_FAILED && copyMetCorruptContent()) {
        reportSetupError(SETUP_ERROR_CORRUPT, nullptr);
        return ExitUnreadable;
    }
    return defaultStepCode(answer);
}

static int applySystemChanges() {
    int32_t answer = ProductScript(EVENT_SYSTEM_CHANGES, 0, reinterpret_cast<uintptr_t>(&setup.abortRequested));
    if (answer != ANSWER_NOT_HANDLED) return scriptAnswerCode(answer);
    uint32_t links = linkStageCount();
    // Both steps are given the same total: with 3 link stages, links start at 0 of 7 and
    // registration at 3 of 7. Registration is skipped when the links fail.
    int code = defaultStepCode(makeLinks(0, links + 4));
    return code != ExitDone ? code : defaultStepCode(registerProduct(links, links + 4));
}

static void addHeaderRecords() {
    char date[FILE_DATE_CAPACITY];
    formatFileDate(0, date);
    addRecord(&setup.installLog, "JovSetupInstallLog", "1", "0");
    addRecord(&setup.installLog, "Name", setup.productName, nullptr);
    addRecord(&setup.installLog, "Version", setup.versionText, nullptr);
    addRecord(&setup.installLog, "Datestamp", date, nullptr);
}

// Notes a step's outcome in the account of a silent run and passes its code on.
// A failure names what could not be written and the system's reason when the engine
// noted one.
static int accounted(const char* step, int code) {
    static const char* const outcomes[] = {"done", "failed", "failed", "setup file corrupt", "aborted"};
    char reason[SCRATCH_CAPACITY], text[SCRATCH_CAPACITY + 16];
    takeFailure(reason, sizeof reason);
    const char* outcome = code >= 0 && code <= ExitCancelled ? outcomes[code] : "failed";
    if (code == ExitFailed && reason[0])
        snprintf(text, sizeof text, "%s: %s", outcome, reason);
    else
        copyTextCut(text, outcome);
    accountLine(step, text);
    return code;
}

// After this run's files and registration: what an earlier installation of the product
// made and this run did not make again goes, and what stays the product's joins the log.
static int replaceEarlier(EarlierInstall* earlier) {
    if (!earlier->log.count) return ExitDone;
    char failure[EARLIER_TEXT_CAPACITY], text[2 * EARLIER_TEXT_CAPACITY];
    int failed = setAsideEarlierLeftovers(earlier, failure);
    if (failed) {
        reportSetupError(SETUP_ERROR_FILE_IO, nullptr);
        snprintf(text, sizeof text, "failed: %s", failure);
    } else if (earlier->sameFolder) {
        snprintf(text, sizeof text, "what this version no longer installs was removed");
    } else {
        snprintf(text, sizeof text, "its copy in %s was removed", earlier->entry.folder);
    }
    accountLine("Earlier installation", text);
    return failed ? ExitFailed : ExitDone;
}

// A failed or aborted run leaves the machine as it found it, and the account says
// so only when nothing of the run stays.
static void accountRollback() {
    UndoLeftovers left;
    rollbackRun(&left);
    if (left.count == 0) {
        accountLine("Rollback", "the changes of this run were undone");
        return;
    }
    char text[64 + JOURNAL_PATH_CAPACITY];
    snprintf(text, sizeof text, "%u change(s) of this run could not be undone, the first: %s",
             static_cast<unsigned>(left.count), left.first[0] ? left.first : "(not known)");
    accountLine("Rollback", text);
}

// What all products share (the uninstaller in the Windows folder, common file types)
// is changed by one setup at a time, from its system changes to the run's end, so
// that no other run's rollback takes back what this one relies on.
static int takeSharedLock(RunLock* lock) {
    int taken = waitForSharedLock(lock);
    if (taken == RunLockTaken) return ExitDone;
    if (setup.abortRequested) return ExitCancelled;
    char text[TEXT_CAPACITY];
    copyTextCut(text, "JovSetup cannot go on: ");
    appendText(text, RUN_BUSY_TEXT);
    appendText(text, ".");
    reportSetupError(SETUP_ERROR_TEXT, text);
    return ExitBusy;
}

// Every step after the log exists; ExitDone when the installation succeeded.
static int install(RunLock* sharedLock, EarlierInstall* earlier) {
    addHeaderRecords();
    loadEarlierInstall(earlier);
    setProgress(0, PROGRESS_FULL, 0, PROGRESS_FULL, 0, PROGRESS_FULL);
    forgetFailure();  // what was noted before the run is not its own
    int code = checkIntegrity();
    if (code == ExitDone) code = checkNames();
    code = accounted("Integrity check", code);
    if (code != ExitDone) return code;
    setProgress(PROGRESS_FULL, PROGRESS_FULL, 0, PROGRESS_FULL, 0, PROGRESS_FULL);
    code = noteEarlierMove(*earlier) ? defaultStepCode(ANSWER_FAILED) : copyFiles();
    code = accounted("Copying files", code);
    if (code != ExitDone) return code;
    setProgress(PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, 0, PROGRESS_FULL);
    code = takeSharedLock(sharedLock);
    if (code == ExitDone) code = applySystemChanges();
    code = accounted("Shortcuts and system changes", code);
    if (code == ExitDone) code = replaceEarlier(earlier);
    if (code != ExitDone) return code;
    setProgress(PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL);
    if (writeLogFile(setup.installLogPath) != 0 || registerLogDigest() != 0) {
        reportSetupError(SETUP_ERROR_GENERIC, nullptr);
        return accounted("Writing the install log", ExitFailed);
    }
    accounted("Writing the install log", ExitDone);
    // An abort the user confirms while the last steps ran still undoes the run.
    return installStoppedAtLastPoint(&setup.abortRequested) ? ExitCancelled : ExitDone;
}

DWORD WINAPI InstallWorker(LPVOID) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    setup.scriptErrorText = nullptr;
    setup.restartNeeded = 0;
    int code = ExitFailed;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        reportSetupError(SETUP_ERROR_TEXT, "Could not initialise COM!");
    } else {
        if (createInstallLog(&setup.installLog, INSTALL_LOG_INITIAL_CAPACITY) || startRunJournal()) {
            reportSetupError(SETUP_ERROR_TEXT, "Could not allocate install log!");
        } else {
            RunLock sharedLock = {nullptr};
            EarlierInstall earlier;
            code = install(&sharedLock, &earlier);
            releaseCheckedEntries();
            if (code == ExitDone) {
                // Besides what the copy left to the restart, set-aside images still running.
                if (commitRun() != 0) setup.restartNeeded = 1;
                if (setup.restartNeeded)
                    accountLine("Restart", "files that were in use are replaced or removed when Windows restarts");
                removeEmptiedFolders(earlier);
                forgetEarlierMove();
                endRunJournal();
            } else {
                accountRollback();
                withdrawRestartReplacements();
            }
            freeEarlierInstall(&earlier);
            releaseRunLock(&sharedLock);
        }
        discardInstallLog(&setup.installLog);
        CoUninitialize();
    }
    setup.exitCode = code;
    if (!setup.mainWindow) return 0;  // a silent run waits for this thread instead
    if (code == ExitDone)
        PostMessageA(setup.mainWindow, WM_SETUP_INSTALLED, 0, 0);
    else if (setup.pageActive == 1)
        PostMessageA(setup.mainWindow, WM_SETUP_BUTTON, 0, BUTTON_LEAVE);
    return 0;
}
