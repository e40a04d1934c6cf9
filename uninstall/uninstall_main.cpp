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
#include <string.h>
#include "common/account_file.h"
#include "common/exit_codes.h"
#include "common/fixed_text.h"
#include "common/system_dlls.h"
#include "install/log_records.h"
#include "uninstall/command_line.h"
#include "uninstall/log_trust.h"
#include "uninstall/removal_plan.h"
#include "uninstall/removal_report.h"
#include "uninstall/removal_run.h"
#include "uninstall/product_lock.h"
#include "uninstall/run_leftovers.h"
#include "uninstall/uninstall_entry.h"

namespace {

const char baseCaption[] = "JovSetup Uninstall";

// Leaves out empty when the folder is unknown or its path does not fit; prepareFileRemoval skips
// empty entries. FALSE asks the shell not to create a folder that is missing.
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
    // When the buffer is too small GetFullPathNameA returns the size it needs, so n >= sizeof full
    // is a failure and not a length.
    if (n == 0 || n >= sizeof full || copyText(context->logPath, full)) return 1;
    shellFolder(CSIDL_PROGRAMS, context->programsFolders[0]);
    shellFolder(CSIDL_COMMON_PROGRAMS, context->programsFolders[1]);
    shellFolder(CSIDL_DESKTOPDIRECTORY, context->desktopFolders[0]);
    shellFolder(CSIDL_COMMON_DESKTOPDIRECTORY, context->desktopFolders[1]);
    char self[MAX_PATH * 2];
    n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A cut-off module path comes back with n equal to the buffer size. selfPath then stays empty
    // instead of holding part of a path.
    if (n && n < sizeof self) copyTextCut(context->selfPath, self);
    return 0;
}

bool logIsMissing(const char* path) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void refuseLog(const UninstallArguments& args, const char* problem, uint32_t line) {
    char text[1024];
    char where[32] = "";
    if (line) snprintf(where, sizeof where, " (line %u)", static_cast<unsigned>(line));
    snprintf(text, sizeof text, "%s%s", problem, where);
    accountFileLine(args.accountPath, "Refused", text);
    if (args.quiet) return;
    snprintf(text, sizeof text,
             "The install log\r\n%s\r\ncannot be used: %s%s.\r\n\r\nNothing was removed.", args.logPath, problem,
             where);
    MessageBoxA(nullptr, text, baseCaption, MB_OK | MB_ICONSTOP);
}

// Reads the log once: the bytes whose digest the uninstall entry vouches for are the
// bytes parsed. Fills the context's uninstall entry. 0, or 1 when refused (and said so).
int readTrustedLog(const UninstallArguments& args, RemovalContext* context, LogRecords* log) {
    *log = LogRecords{};
    unsigned char* bytes = nullptr;
    size_t length = 0;
    char hex[SHA256_HEX_CAPACITY];
    int read = fillContext(args.logPath, context) ? LogUnreadable
                                                  : readLogFileDigest(context->logPath, &bytes, &length, hex);
    if (read != LogReadOk) {
        refuseLog(args, logReadProblem(read), 0);
        return 1;
    }
    // The records name the entry to look at; until the entry vouches for them, nothing
    // else of them is used.
    uint32_t line = 0;
    read = readLogRecords(bytes, length, log, &line);
    free(bytes);
    char entry[ENTRY_NAME_CAPACITY];
    int trust = findLogEntry(context->logPath, hex, read == LogReadOk ? recordedEntryName(*log) : "", entry);
    if (trust != LogTrusted || read != LogReadOk) {
        freeLogRecords(log);
        refuseLog(args, trust != LogTrusted ? logTrustProblem(trust) : logReadProblem(read),
                  trust != LogTrusted ? 0 : line);
        return 1;
    }
    if (copyText(context->uninstallKey, UNINSTALL_KEY_PATH) || appendText(context->uninstallKey, "\\") ||
        appendText(context->uninstallKey, entry)) {
        freeLogRecords(log);
        refuseLog(args, logTrustProblem(LogNotRegistered), 0);
        return 1;
    }
    return 0;
}

int uninstall(HINSTANCE instance, const UninstallArguments& args) {
    RemovalContext context;
    LogRecords log;
    RunLock lock;  // held until the process ends
    if (fillContext(args.logPath, &context) == 0) {
        if (lockProductOfLog(context.logPath, args.quiet, &lock) != ExitDone) {
            accountFileLine(args.accountPath, "Error", RUN_BUSY_TEXT);
            return ExitBusy;
        }
        // A killed install's leftovers first; with them gone, a missing log is no refusal.
        int leftovers = removeRunLeftovers(context);
        if (leftovers == LeftoversBusy) {
            accountFileLine(args.accountPath, "Error", RUN_BUSY_TEXT);
            return reportBusy(args.quiet);
        }
        if (leftovers == LeftoversRemoved) {
            accountFileLine(args.accountPath, "Leftovers", "what an installation that did not finish had left was removed");
            if (!args.quiet)
                MessageBoxA(nullptr, "What an installation that did not finish had left behind was removed.",
                            baseCaption, MB_OK | MB_ICONINFORMATION);
            return ExitDone;
        }
        if (logIsMissing(context.logPath)) {
            // The files may all be there still: without the log nothing says which, and
            // the entry stays so that the product can still be found and removed.
            refuseLog(args, "it is missing", 0);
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
            accountFileLine(args.accountPath, "Cancelled", "the product was not removed");
            return ExitCancelled;
        }
    }

    RemovalPlan plan;
    if (planRemoval(log, context, &plan)) {
        refuseLog(args, logReadProblem(LogNoMemory), 0);
        freeLogRecords(&log);
        return ExitUnreadable;
    }
    RemovalRun run{&log, &plan, &context, args.quiet, args.accountPath, nullptr, nullptr, {}, 0};
    int exitCode = carryOutRemoval(&run, instance, caption);
    if (!args.quiet && run.outcomes) {
        formatRemovalReport(run.report, logProductName(log), logVersionText(log), text, sizeof text);
        size_t n = strlen(text);
        if (run.keptEntry)
            copyTextCut(text + n, sizeof text - n,
                        "\r\n\r\nThe product stays in the list of installed programs until these are gone: "
                        "uninstall it again then.");
        MessageBoxA(nullptr, text, caption, MB_OK | (run.report.count ? MB_ICONWARNING : MB_ICONINFORMATION));
    }
    freeRemovalRun(&run);
    freeRemovalPlan(&plan);
    freeLogRecords(&log);
    return exitCode;
}

// The last line of the account.
void accountExit(const UninstallArguments& args, int code) {
    const char* meaning = code == ExitDone            ? "removed"
                          : code == ExitFailed        ? "something stays"
                          : code == ExitUnreadable    ? "the install log was refused, nothing was removed"
                          : code == ExitCancelled     ? "not removed"
                          : code == ExitLogMissing    ? "the install log is missing, nothing was removed"
                          : code == ExitBusy          ? RUN_BUSY_TEXT
                          : code == ExitRestartNeeded ? "removed; files in use go at the next restart"
                                                      : "?";
    char text[128];
    snprintf(text, sizeof text, "%d (%s)", code, meaning);
    accountFileLine(args.accountPath, "Exit code", text);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    restrictDllSearch();
    UninstallArguments args;
    if (parseUninstallArguments(GetCommandLineA(), &args)) {
        if (args.quiet) return ExitUsage;
        MessageBoxA(nullptr,
                    "Usage: JOV_UI.EXE [/quiet] [/LOG=file] \"install log\"\r\n\r\nRemoves a product installed by "
                    "JovSetup, as its install log (.jsi) records it. With /quiet it asks no question "
                    "and shows no report; /LOG= writes an account of the run to the file.",
                    baseCaption, MB_OK | MB_ICONSTOP);
        return ExitUsage;
    }
    if (args.accountPath[0] && startAccountFile(args.accountPath, "JovSetup uninstall")) return ExitUsage;
    accountFileLine(args.accountPath, "Install log", args.logPath);
    int code = uninstall(instance, args);
    accountExit(args, code);
    return code;
}
