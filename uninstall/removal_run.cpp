#include "uninstall/removal_run.h"
#include "uninstall/plan_run.h"
#include "uninstall/progress_window.h"
#include "uninstall/removal_steps.h"
#include "uninstall/what_remains.h"
#include "common/account_file.h"
#include "common/exit_codes.h"
#include "common/fixed_text.h"
#include "common/worker_threads.h"
#include "install/install_log.h"
#include "install/path_rules.h"
#include <stdio.h>
#include <stdlib.h>

namespace {

// Files removed at once: Wine's server handles one request at a time, so beyond four
// threads the removal of 10,000 files got no faster.
const unsigned MOST_REMOVAL_THREADS = 4;

struct Pass {
    RemovalRun* run;
    FileRemoval files;
    ProgressWindow progress;
};

// The install log and the entry's values and keys (its digest among them): they keep
// the product in the Programs list and let the next run finish what this one could not.
bool isDeferred(const RemovalStep& step, const RemovalContext& context) {
    if (step.action == RemoveLog) return true;
    if (!context.uninstallKey[0] || (step.action != RemoveValue && step.action != RemoveKey)) return false;
    char key[PLAN_PATH_CAPACITY];
    stepPath(step, key);
    return step.action == RemoveValue ? sameText(key, context.uninstallKey) != 0
                                      : isKeyAtOrBelow(context.uninstallKey, key) != 0;
}

// The thread's last error belongs to the step it carried out.
int carryOutNoting(RemovalRun* run, const RemovalStep& step, const FileRemoval& files) {
    int outcome = carryOutStep(step, files);
    uint32_t index = static_cast<uint32_t>(&step - run->plan->steps);
    if (outcome == StepFailed && index < run->plan->stepCount) run->errors[index] = GetLastError();
    return outcome;
}

int carryOut(const RemovalStep& step, void* context) {
    Pass* pass = static_cast<Pass*>(context);
    if (isDeferred(step, *pass->run->context)) return StepDeferred;
    return carryOutNoting(pass->run, step, pass->files);
}

void settled(uint32_t index, int outcome, void* context) {
    Pass* pass = static_cast<Pass*>(context);
    pass->run->outcomes[index] = outcome;
    stepProgress(&pass->progress, index + 1);
}

void runPass(Pass* pass) {
    unsigned processors = processorCount();
    runRemovalPlan(*pass->run->plan, processors < MOST_REMOVAL_THREADS ? processors : MOST_REMOVAL_THREADS,
                   PlanRunner{carryOut, settled, pass});
}

bool isFileStep(const RemovalStep& step) {
    return step.action == RemoveFile || step.action == RemoveShortcut;
}

// Another program holds the file open: even a reader that shares nothing is refused.
bool fileInUse(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The first file step that failed because the file is in use, or -1; *other tells
// whether a file step failed for another reason, or was freed since.
int64_t firstInUse(const RemovalRun& run, bool* other) {
    *other = false;
    int64_t first = -1;
    for (uint32_t i = 0; i < run.plan->stepCount; i++) {
        if (run.outcomes[i] != StepFailed || !isFileStep(run.plan->steps[i])) continue;
        char path[PLAN_PATH_CAPACITY];
        stepPath(run.plan->steps[i], path);
        if (!fileInUse(path)) *other = true;
        else if (first < 0) first = i;
    }
    return first;
}

// The interactive run names a file in use and tries again at the user's word. A file
// let go of between its failure and the look at it gets one more pass.
void retryFilesInUse(RemovalRun* run, Pass* pass) {
    for (bool passedAgain = false;;) {
        bool other = false;
        int64_t busy = firstInUse(*run, &other);
        if (busy < 0) {
            if (!other || passedAgain) return;
            passedAgain = true;
            runPass(pass);
            continue;
        }
        char path[PLAN_PATH_CAPACITY], text[2 * PLAN_PATH_CAPACITY];
        stepPath(run->plan->steps[busy], path);
        snprintf(text, sizeof text,
                 "The file\r\n%s\r\nis in use by another program and cannot be removed.\r\n\r\nClose that program, "
                 "then click Retry. Cancel leaves the file, and the product stays in the list of installed "
                 "programs, so that uninstalling it again later removes the rest.",
                 path);
        if (MessageBoxA(nullptr, text, "JovSetup Uninstall", MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) return;
        passedAgain = false;
        runPass(pass);
    }
}

// Under /quiet: files in use at or below the installation folder, and the folders that
// hold them there, go at the next restart.
void deleteAtRestart(RemovalRun* run) {
    char installFolder[PLAN_PATH_CAPACITY];
    logInstallFolder(*run->log, installFolder);
    if (!installFolder[0]) return;
    bool any = false;
    for (uint32_t i = 0; i < run->plan->stepCount; i++) {
        const RemovalStep& step = run->plan->steps[i];
        char path[PLAN_PATH_CAPACITY];
        stepPath(step, path);
        if (run->outcomes[i] != StepFailed || !isFileStep(step) || !isPathBelow(path, installFolder, 0) ||
            !fileInUse(path) || !MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            continue;
        run->outcomes[i] = StepAtRestart;
        any = true;
    }
    // Folders come after their files in the plan, deepest first, as Windows needs them.
    for (uint32_t i = 0; any && i < run->plan->stepCount; i++) {
        const RemovalStep& step = run->plan->steps[i];
        char path[PLAN_PATH_CAPACITY];
        stepPath(step, path);
        if (run->outcomes[i] != StepKeptNotEmpty || step.action != RemoveFolder || !isPathBelow(path, installFolder, 1))
            continue;
        bool holdsOne = false;
        for (uint32_t f = 0; f < i && !holdsOne; f++) {
            char file[PLAN_PATH_CAPACITY];
            stepPath(run->plan->steps[f], file);
            holdsOne = run->outcomes[f] == StepAtRestart && isPathBelow(file, path, 0);
        }
        if (holdsOne && MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) run->outcomes[i] = StepAtRestart;
    }
}

bool anyStays(const RemovalRun& run) {
    for (uint32_t i = 0; i < run.plan->stepCount; i++)
        if (run.outcomes[i] == StepFailed) return true;
    return false;
}

// Nothing else stays: the deferred steps, and the folders that only the log kept from
// being empty (they follow it in the plan).
void finishEntry(RemovalRun* run, const FileRemoval& files) {
    bool afterLog = false;
    for (uint32_t i = 0; i < run->plan->stepCount; i++) {
        const RemovalStep& step = run->plan->steps[i];
        afterLog = afterLog || step.action == RemoveLog;
        int& outcome = run->outcomes[i];
        if (outcome == StepDeferred || (afterLog && outcome == StepKeptNotEmpty && step.action == RemoveFolder))
            outcome = carryOutNoting(run, step, files);
    }
}

void noteOutcome(RemovalReport* report, const RemovalStep& step, int outcome) {
    if (outcome == StepRemoved || outcome == StepDeferred || outcome == StepAtRestart) return;
    char path[PLAN_PATH_CAPACITY];
    stepPath(step, path);
    if (outcome == StepThroughLink || outcome == StepElsewhere) {
        addReportItem(report, ReportLeftAlone, outcome == StepThroughLink ? LeftThroughLink : LeftElsewhere, path);
        return;
    }
    int kind = outcome == StepFailed ? ReportNotRemoved : step.action == RemoveKey ? ReportKeyKept : ReportFolderKept;
    char item[2 * PLAN_PATH_CAPACITY];
    copyTextCut(item, path);
    if (step.action == RemoveValue) {
        appendText(item, "\\");
        appendText(item, step.valueName[0] ? step.valueName : "(default value)");
    }
    addReportItem(report, kind, 0, item);
}

const char* stepName(int action) {
    switch (action) {
    case RemoveFile: return "Removing a file";
    case RemoveShortcut: return "Removing a shortcut";
    case RemoveFolder: return "Removing a folder";
    case RemoveValue: return "Removing a registry value";
    case RemoveKey: return "Removing a registry key";
    default: return "Removing the install log";
    }
}

// One line per step that left something.
void accountSteps(const RemovalRun& run) {
    if (!run.accountPath || !run.accountPath[0]) return;
    for (uint32_t i = 0; i < run.plan->stepCount; i++) {
        const RemovalStep& step = run.plan->steps[i];
        int outcome = run.outcomes[i];
        if (outcome == StepRemoved) continue;
        char path[PLAN_PATH_CAPACITY], item[2 * PLAN_PATH_CAPACITY], reason[512] = "";
        stepPath(step, path);
        copyTextCut(item, path);
        if (step.action == RemoveValue) {
            appendText(item, "\\");
            appendText(item, step.valueName[0] ? step.valueName : "(default value)");
        }
        if (outcome == StepFailed) {
            char system[384] = "";
            DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, run.errors[i],
                                     0, system, sizeof system, nullptr);
            while (n && (system[n - 1] == '\r' || system[n - 1] == '\n' || system[n - 1] == ' ')) system[--n] = '\0';
            snprintf(reason, sizeof reason, "failed: %s (error %lu)", n ? system : "no text for this error",
                     run.errors[i]);
        }
        const char* said = outcome == StepFailed       ? reason
                           : outcome == StepAtRestart  ? "deleted at the next restart"
                           : outcome == StepDeferred   ? "kept: something else of the product stays"
                           : outcome == StepKeptNotEmpty ? "kept: it still holds what the install did not add"
                                                         : "left alone: a link on the way or another place";
        char text[sizeof item + sizeof reason + 4];
        snprintf(text, sizeof text, "%s: %s", item, said);
        accountFileLine(run.accountPath, stepName(step.action), text);
    }
    for (uint32_t i = 0; i < run.plan->leftAloneCount; i++) {
        const LeftAloneRecord& left = run.plan->leftAlone[i];
        char text[PLAN_PATH_CAPACITY + 96];
        snprintf(text, sizeof text, "%s: %s", left.record->value, leftAloneText(left.reason));
        accountFileLine(run.accountPath, "Left alone", text);
    }
    accountFileLine(run.accountPath, "Uninstall entry",
                    run.keptEntry ? "kept, with the log of what remains, for the next run" : "removed");
}

}  // namespace

int carryOutRemoval(RemovalRun* run, HINSTANCE instance, const char* caption) {
    const RemovalPlan& plan = *run->plan;
    run->report = RemovalReport{};
    run->keptEntry = 0;
    run->outcomes = static_cast<int*>(calloc(plan.stepCount ? plan.stepCount : 1, sizeof(int)));
    run->errors = static_cast<unsigned long*>(calloc(plan.stepCount ? plan.stepCount : 1, sizeof(unsigned long)));
    if (!run->outcomes || !run->errors) return ExitUnreadable;
    Pass pass{run, {}, {}};
    prepareFileRemoval(*run->context, &pass.files);
    if (!run->quiet) startProgress(&pass.progress, instance, caption, plan.stepCount);
    runPass(&pass);
    endProgress(&pass.progress);
    if (run->quiet) deleteAtRestart(run);
    else retryFilesInUse(run, &pass);

    if (!anyStays(*run)) {
        finishEntry(run, pass.files);
    } else {
        bool* stays = static_cast<bool*>(calloc(plan.stepCount ? plan.stepCount : 1, sizeof(bool)));
        for (uint32_t i = 0; stays && i < plan.stepCount; i++) {
            int o = run->outcomes[i];
            stays[i] = o == StepFailed || o == StepKeptNotEmpty || o == StepDeferred || o == StepAtRestart;
        }
        // Should the log of what remains not be written, the log and digest that were
        // there still name all of it: the next run finds the rest gone already.
        if (stays) keepWhatRemains(*run->log, plan, stays, *run->context);
        free(stays);
        run->keptEntry = 1;
    }
    bool atRestart = false;
    for (uint32_t i = 0; i < plan.stepCount; i++) {
        noteOutcome(&run->report, plan.steps[i], run->outcomes[i]);
        atRestart = atRestart || run->outcomes[i] == StepAtRestart;
    }
    reportLeftAlone(&run->report, plan);
    accountSteps(*run);
    if (reportHasFailures(run->report)) return ExitFailed;
    return atRestart ? ExitRestartNeeded : ExitDone;
}

void freeRemovalRun(RemovalRun* run) {
    free(run->outcomes);
    free(run->errors);
    run->outcomes = nullptr;
    run->errors = nullptr;
    freeRemovalReport(&run->report);
}
