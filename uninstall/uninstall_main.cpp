// JOV_UI.EXE [/quiet] "install log": removes what a JovSetup installation added, as its
// install log records it. Its exit codes are those of common/exit_codes.h: 0 removed
// (what stays only holds what the install did not add), 1 something could not be
// removed or was left alone, 2 wrong command line, 3 log refused (nothing removed),
// 4 the user chose not to remove the product.
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include "common/exit_codes.h"
#include "common/fixed_text.h"
#include "common/system_dlls.h"
#include "install/log_records.h"
#include "uninstall/command_line.h"
#include "uninstall/progress_window.h"
#include "uninstall/removal_plan.h"
#include "uninstall/removal_report.h"
#include "uninstall/removal_steps.h"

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

void refuseLog(const char* path, int result, uint32_t line, int quiet) {
    if (quiet) return;
    char text[1024];
    char where[32] = "";
    if (line) snprintf(where, sizeof where, " (line %u)", static_cast<unsigned>(line));
    snprintf(text, sizeof text,
             "The install log\r\n%s\r\ncannot be used: %s%s.\r\n\r\nNothing was removed.", path,
             logReadProblem(result), where);
    MessageBoxA(nullptr, text, baseCaption, MB_OK | MB_ICONSTOP);
}

void noteOutcome(RemovalReport* report, const RemovalStep& step, int outcome) {
    if (outcome == StepRemoved) return;
    if (outcome == StepThroughLink) {
        addReportItem(report, ReportLeftAlone, LeftThroughLink, step.path);
        return;
    }
    int kind = outcome == StepFailed                    ? ReportNotRemoved
               : step.action == RemoveKey               ? ReportKeyKept
                                                        : ReportFolderKept;
    char item[2 * PLAN_PATH_CAPACITY];
    copyTextCut(item, step.path);
    if (step.action == RemoveValue) {
        appendText(item, "\\");
        appendText(item, step.valueName[0] ? step.valueName : "(default value)");
    }
    addReportItem(report, kind, 0, item);
}

int uninstall(HINSTANCE instance, const UninstallArguments& args) {
    RemovalContext context;
    LogRecords log;
    uint32_t line = 0;
    int read = fillContext(args.logPath, &context) ? LogUnreadable : loadLogFile(context.logPath, &log, &line);
    if (read != LogReadOk) {
        refuseLog(args.logPath, read, line, args.quiet);
        return ExitUnreadable;
    }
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
        refuseLog(args.logPath, LogNoMemory, 0, args.quiet);
        freeLogRecords(&log);
        return ExitUnreadable;
    }
    RemovalReport report{};
    ProgressWindow progress{};
    if (!args.quiet) startProgress(&progress, instance, caption, plan.stepCount);
    for (uint32_t i = 0; i < plan.stepCount; i++) {
        noteOutcome(&report, plan.steps[i], carryOutStep(plan.steps[i]));
        stepProgress(&progress, i + 1);
    }
    endProgress(&progress);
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
