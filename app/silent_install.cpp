#include "app/silent_install.h"
#include "app/pages.h"
#include "app/path_text.h"
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/system_checks.h"
#include "common/exit_codes.h"
#include "common/fixed_text.h"
#include "install/install_worker.h"
#include <stdio.h>
#include <string.h>
#include "app/run_account.h"
#include "app/setup_error.h"

// The folder and group of the command line over the script's defaults. Every path the
// install makes below the folder fits the engine's 255 characters, so that nothing is
// refused half way.
static const char* applyChoices(const SetupArguments& args, char (&problem)[SCRATCH_CAPACITY]) {
    if (args.folder[0] && (copyText(setup.installFolder, args.folder) || addBackslash(setup.installFolder)))
        return "the installation folder is too long";
    size_t longest = longestInstalledName(payload, setup.controlStage);
    if (args.folder[0] && strlen(setup.installFolder) + longest > TEXT_CAPACITY - 1) {
        snprintf(problem, sizeof problem,
                 "the installation folder is too long: its files would have paths of %u characters, more than %u",
                 static_cast<unsigned>(strlen(setup.installFolder) + longest), TEXT_CAPACITY - 1);
        return problem;
    }
    if (args.group[0] && setDefaultGroup(args.group)) return "the Start menu group is too long";
    return nullptr;
}

int runSilentInstall(const SetupArguments& args) {
    accountLine("Product", setup.productName);
    accountLine("Version", setup.versionText);
    char tooLong[SCRATCH_CAPACITY];
    if (const char* problem = applyChoices(args, tooLong)) {
        accountLine("Command line", problem);
        return ExitUsage;
    }
    addBackslash(setup.groupFolder);
    accountLine("Installation folder", setup.installFolder);
    accountLine("Start menu group", setup.groupFolder);

    setup.requiredSize = requiredInstallSize(payload, setup.controlStage);
    probeFreeSpaceFunction();
    char text[SCRATCH_CAPACITY];
    if (installRefusal(text)) {
        accountLine("Refused", text);
        return ExitRefused;
    }
    prepareInstallPaths();
    // Nobody can answer "Found Newer File!": a newer file on disk is kept, as the
    // question recommends. Stages that keep or overwrite by their mode never ask.
    setup.newerFileAnswer = -1;
    HANDLE worker = CreateThread(nullptr, 0, InstallWorker, nullptr, 0, nullptr);
    if (!worker) {
        reportSetupError(SETUP_ERROR_GENERIC, nullptr);
        return ExitFailed;
    }
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    if (setup.exitCode != ExitDone) return setup.exitCode;
    accountLine("Install log", setup.installLogPath);
    return runExitCode();
}
