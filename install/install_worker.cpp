#include "install/install_worker.h"
#include "install/extract_entry.h"
#include "install/file_date.h"
#include "install/log_file.h"
#include "install/progress_bars.h"
#include "install/register_product.h"
#include "install/shortcuts.h"
#include "app/setup_state.h"
#include "app/page_protocol.h"
#include "payload/setup_error.h"
#include <objbase.h>

enum { PROGRESS_FULL = 200 };

static void reportValidation(void*, uint32_t position, uint32_t total) {
    setProgress(static_cast<int32_t>(position), total, -1, 0, -1, 0);
}

// The answer of an install event, or of the default that the script left to us.
// Gives 0 to go on, 1 to stop; failures have been reported.
static int scriptAnswerStops(int32_t answer) {
    if (answer == ANSWER_FAILED) {
        if (setup.scriptErrorText)
            reportSetupError(SETUP_ERROR_TEXT, setup.scriptErrorText);
        else
            reportSetupError(SETUP_ERROR_GENERIC, nullptr);
        return 1;
    }
    return answer == ANSWER_ABORTED;
}

static int defaultStepStops(int32_t answer) {
    if (answer == ANSWER_FAILED) {
        reportSetupError(SETUP_ERROR_FILE_IO, nullptr);
        return 1;
    }
    return answer == ANSWER_ABORTED;
}

static int checkIntegrity() {
    int32_t answer = ProductScript(EVENT_INTEGRITY_CHECK, 0, reinterpret_cast<uintptr_t>(&setup.abortRequested));
    if (answer != ANSWER_NOT_HANDLED) return scriptAnswerStops(answer);
    ProgressSink sink = {reportValidation, nullptr};
    if (validateArchive(payload, &sink)) return 0;
    reportSetupError(SETUP_ERROR_CORRUPT, nullptr);
    return 1;
}

static int copyFiles() {
    int32_t answer = ProductScript(EVENT_COPY_FILES, 0, reinterpret_cast<uintptr_t>(&setup.abortRequested));
    if (answer != ANSWER_NOT_HANDLED) return scriptAnswerStops(answer);
    return defaultStepStops(runCopyStages());
}

static int applySystemChanges() {
    int32_t answer = ProductScript(EVENT_SYSTEM_CHANGES, 0, reinterpret_cast<uintptr_t>(&setup.abortRequested));
    if (answer != ANSWER_NOT_HANDLED) return scriptAnswerStops(answer);
    const char* stageText = propertyText(payload, setup.controlStage, "?MakeLinks");
    uint32_t links = stageText ? static_cast<uint32_t>(countEntries(payload, parseStageNumber(stageText))) : 0;
    if (defaultStepStops(makeLinks(0, links + 4))) return 1;
    return defaultStepStops(registerProduct(links, links + 4));
}

static void addHeaderRecords() {
    char date[FILE_DATE_CAPACITY];
    formatFileDate(0, date);
    addRecord(&setup.installLog, "JovSetupInstallLog", "1", "0");
    addRecord(&setup.installLog, "Name", setup.productName, nullptr);
    addRecord(&setup.installLog, "Version", setup.versionText, nullptr);
    addRecord(&setup.installLog, "Datestamp", date, nullptr);
}

// Every step after the log exists; 0 when the installation succeeded.
static int install() {
    addHeaderRecords();
    setProgress(0, PROGRESS_FULL, 0, PROGRESS_FULL, 0, PROGRESS_FULL);
    if (checkIntegrity()) return 1;
    setProgress(PROGRESS_FULL, PROGRESS_FULL, 0, PROGRESS_FULL, 0, PROGRESS_FULL);
    if (copyFiles()) return 1;
    setProgress(PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, 0, PROGRESS_FULL);
    if (applySystemChanges()) return 1;
    setProgress(PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL, PROGRESS_FULL);
    if (writeLogFile(setup.installLogPath) == 0) return 0;
    reportSetupError(SETUP_ERROR_GENERIC, nullptr);
    return 1;
}

DWORD WINAPI InstallWorker(LPVOID) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    setup.scriptErrorText = nullptr;
    bool installed = false;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        reportSetupError(SETUP_ERROR_TEXT, "Could not initialise COM!");
    } else {
        if (createInstallLog(&setup.installLog, INSTALL_LOG_INITIAL_CAPACITY)) {
            reportSetupError(SETUP_ERROR_TEXT, "Could not allocate install log!");
        } else {
            installed = install() == 0;
            discardInstallLog(&setup.installLog);
        }
        CoUninitialize();
    }
    if (installed)
        PostMessageA(setup.mainWindow, WM_SETUP_INSTALLED, 0, 0);
    else if (setup.pageActive == 1)
        PostMessageA(setup.mainWindow, WM_SETUP_BUTTON, 0, BUTTON_LEAVE);
    return 0;
}
