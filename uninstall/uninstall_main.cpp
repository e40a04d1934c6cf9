// JOV_UI.EXE [/quiet] "install log": removes what a JovSetup installation added, as its
// install log records it, once the product's uninstall entry has vouched for the log.
// Its exit codes are those of common/exit_codes.h: 0 removed (what stays only holds
// what the install did not add), 1 something could not be removed or was left alone,
// 2 wrong command line, 3 log refused (nothing removed), 4 the user chose not to remove
// the product, 6 the log is missing (nothing removed, the entry kept), 1618 another
// setup or uninstall of the product is running.
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include "common/exit_codes.h"
#include "common/fixed_text.h"
#include "common/system_dlls.h"
#include "common/worker_threads.h"
#include "install/log_records.h"
#include "uninstall/command_line.h"
#include "uninstall/log_trust.h"
#include "uninstall/plan_run.h"
#include "uninstall/progress_window.h"
#include "uninstall/removal_plan.h"
#include "uninstall/removal_report.h"
#include "uninstall/removal_steps.h"
#include "uninstall/product_lock.h"
#include "uninstall/run_leftovers.h"
#include "uninstall/uninstall_entry.h"

namespace {

const char baseCaption[] = "JovSetup Uninstall";

void shellFolder(int csidl, char (&out)[PLAN_PATH_CAPACITY]) {
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) path[0] = '\0';
    if (copyText(out, path)) out[0] = '\0';
}

// 0, or 1 when the log path cannot be made a full path that fits.
int fillContext(const char* logArgument, RemovalContext* context) {
    *context = RemovalContext{};
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(logArgument, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full || copyText(context->logPath, full)) return 1;
    shellFolder(CSIDL_PROGRAMS, context->programsFolders[0]);
    shellFolder(CSIDL_COMMON_PROGRAMS, context->programsFolders[1]);
    shellFolder(CSIDL_DESKTOPDIRECTORY, context->desktopFolders[0]);
    shellFolder(CSIDL_COMMON_DESKTOPDIRECTORY, context->desktopFolders[1]);
    char self[MAX_PATH * 2];
    n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n && n < sizeof self) copyTextCut(context->selfPath, self);
    return 0;
}

bool logIsMissing(const char* path) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void refuseLog(const char* path, const char* problem, uint32_t line, int quiet) {
    if (quiet) return;
    char text[1024];
    char where[32] = "";
    if (line) snprintf(where, sizeof where, " (line %u)", static_cast<unsigned>(line));
    snprintf(text, sizeof text,
             "The install log\r\n%s\r\ncannot be used: %s%s.\r\n\r\nNothing was removed.", path, problem, where);
    MessageBoxA(nullptr, text, baseCaption, MB_OK | MB_ICONSTOP);
}

// Reads the log once: the bytes whose digest the uninstall entry vouches for are the
// bytes parsed. Fills the context's uninstall entry. 0, or 1 when refused (and said so).
int readTrustedLog(const UninstallArguments& args, RemovalContext* context, LogRecords* log) {
    *log = LogRecords{};
    unsigned char* bytes = nullptr;
    size_t length = 0;
    int read = fillContext(args.logPath, context) ? LogUnreadable : readLogFile(context->logPath, &bytes, &length);
    if (read != LogReadOk) {
        refuseLog(args.logPath, logReadProblem(read), 0, args.quiet);
        return 1;
    }
    char hex[SHA256_HEX_CAPACITY];
    sha256HexOf(bytes, length, hex);
    // The records name the entry to look at; until the entry vouches for them, nothing
    // else of them is used.
    uint32_t line = 0;
    read = readLogRecords(bytes, length, log, &line);
    free(bytes);
    char entry[ENTRY_NAME_CAPACITY];
    int trust = findLogEntry(context->logPath, hex, read == LogReadOk ? recordedEntryName(*log) : "", entry);
    if (trust != LogTrusted || read != LogReadOk) {
        freeLogRecords(log);
        refuseLog(args.logPath, trust != LogTrusted ? logTrustProblem(trust) : logReadProblem(read),
                  trust != LogTrusted ? 0 : line, args.quiet);
        return 1;
    }
    if (copyText(context->uninstallKey, UNINSTALL_KEY_PATH) || appendText(context->uninstallKey, "\\") ||
        appendText(context->uninstallKey, entry)) {
        freeLogRecords(log);
        refuseLog(args.logPath, logTrustProblem(LogNotRegistered), 0, args.quiet);
        return 1;
    }
    return 0;
}

void noteOutcome(RemovalReport* report, const RemovalStep& step, int outcome) {
    if (outcome == StepRemoved) return;
    char path[PLAN_PATH_CAPACITY];
    stepPath(step, path);
    if (outcome == StepThroughLink || outcome == StepElsewhere) {
        addReportItem(report, ReportLeftAlone, outcome == StepThroughLink ? LeftThroughLink : LeftElsewhere, path);
        return;
    }
    int kind = outcome == StepFailed                    ? ReportNotRemoved
               : step.action == RemoveKey               ? ReportKeyKept
                                                        : ReportFolderKept;
    char item[2 * PLAN_PATH_CAPACITY];
    copyTextCut(item, path);
    if (step.action == RemoveValue) {
        appendText(item, "\\");
        appendText(item, step.valueName[0] ? step.valueName : "(default value)");
    }
    addReportItem(report, kind, 0, item);
}

// Files removed at once: Wine's server handles one request at a time, so beyond four
// threads the removal of 10,000 files got no faster.
const unsigned MOST_REMOVAL_THREADS = 4;

struct Removal {
    const RemovalPlan* plan;
    FileRemoval files;
    RemovalReport report;
    ProgressWindow progress;
};

int carryOut(const RemovalStep& step, void* context) {
    return carryOutStep(step, static_cast<Removal*>(context)->files);
}

void settled(uint32_t index, int outcome, void* context) {
    Removal* removal = static_cast<Removal*>(context);
    noteOutcome(&removal->report, removal->plan->steps[index], outcome);
    stepProgress(&removal->progress, index + 1);
}

int uninstall(HINSTANCE instance, const UninstallArguments& args) {
    RemovalContext context;
    LogRecords log;
    RunLock lock;  // held until the process ends
    if (fillContext(args.logPath, &context) == 0) {
        if (lockProductOfLog(context.logPath, args.quiet, &lock) != ExitDone) return ExitBusy;
        // A killed install's leftovers first; with them gone, a missing log is no refusal.
        int leftovers = removeRunLeftovers(context);
        if (leftovers == LeftoversBusy) return reportBusy(args.quiet);
        if (leftovers == LeftoversRemoved) {
            if (!args.quiet)
                MessageBoxA(nullptr, "What an installation that did not finish had left behind was removed.",
                            baseCaption, MB_OK | MB_ICONINFORMATION);
            return ExitDone;
        }
        if (logIsMissing(context.logPath)) {
            // The files may all be there still: without the log nothing says which, and
            // the entry stays so that the product can still be found and removed.
            refuseLog(args.logPath, "it is missing", 0, args.quiet);
            return ExitLogMissing;
        }
    }
    if (readTrustedLog(args, &context, &log)) return ExitUnreadable;
    char caption[PLAN_PATH_CAPACITY + sizeof baseCaption + 3];
    copyTextCut(caption, baseCaption);
    appendText(caption, " - ");
    appendText(caption, logProductName(log));

    char text[REPORT_TEXT_CAPACITY];
    if (!args.quiet) {
        snprintf(text, sizeof text,
                 "Remove %s %s from this computer?\r\n\r\nThe files, shortcuts and registry entries "
                 "that its setup added will be removed.",
                 logProductName(log), logVersionText(log));
        if (MessageBoxA(nullptr, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            freeLogRecords(&log);
            return ExitCancelled;
        }
    }

    RemovalPlan plan;
    if (planRemoval(log, context, &plan)) {
        refuseLog(args.logPath, logReadProblem(LogNoMemory), 0, args.quiet);
        freeLogRecords(&log);
        return ExitUnreadable;
    }
    Removal removal{&plan, {}, {}, {}};
    RemovalReport& report = removal.report;
    if (!args.quiet) startProgress(&removal.progress, instance, caption, plan.stepCount);
    prepareFileRemoval(context, &removal.files);
    unsigned processors = processorCount();
    runRemovalPlan(plan, processors < MOST_REMOVAL_THREADS ? processors : MOST_REMOVAL_THREADS,
                   PlanRunner{carryOut, settled, &removal});
    endProgress(&removal.progress);
    reportLeftAlone(&report, plan);

    int exitCode = reportHasFailures(report) ? ExitFailed : ExitDone;
    if (!args.quiet) {
        formatRemovalReport(report, logProductName(log), logVersionText(log), text, sizeof text);
        MessageBoxA(nullptr, text, caption, MB_OK | (report.count ? MB_ICONWARNING : MB_ICONINFORMATION));
    }
    freeRemovalReport(&report);
    freeRemovalPlan(&plan);
    freeLogRecords(&log);
    return exitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    restrictDllSearch();
    UninstallArguments args;
    if (parseUninstallArguments(GetCommandLineA(), &args)) {
        if (args.quiet) return ExitUsage;
        MessageBoxA(nullptr,
                    "Usage: JOV_UI.EXE [/quiet] \"install log\"\r\n\r\nRemoves a product installed by "
                    "JovSetup, as its install log (.jsi) records it. With /quiet it asks no question "
                    "and shows no report.",
                    baseCaption, MB_OK | MB_ICONSTOP);
        return ExitUsage;
    }
    return uninstall(instance, args);
}
