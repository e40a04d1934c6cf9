/*
 * Defines the process-wide record and the setters that fill it. Setters that combine values read
 * the record as it stands at the call and don't follow later changes: the group needs
 * programsFolder, and the default launch program needs installFolder and mainExe, so these must be
 * filled first.
 */
#include "app/setup_state.h"
#include <stdio.h>
#include <string.h>
#include "common/fixed_text.h"
#include "app/setup_setters.h"
#include "app/setup_texts.h"
#include "app/path_text.h"
#include "common/exit_codes.h"

SetupState setup;
PayloadArchive payload;

static const char setupName[] = "JovSetup";

int32_t runExitCode() { return setup.exitCode == ExitDone && setup.restartNeeded ? ExitRestartNeeded : setup.exitCode; }

int setProductName(const char* name) {
    if (copyText(setup.productName, name)) return 1;
    char caption[TEXT_CAPACITY];
    // Cuts the caption at 255 characters: "JovSetup - " takes 11, leaving 244 for the name.
    snprintf(caption, sizeof caption, "%s - %s", setupName, name);
    copyText(setup.caption, caption);
    return 0;
}

int setCompanyName(const char* name) { return copyText(setup.companyName, name); }
int setWebSite(const char* address) { return copyText(setup.webSite, address); }
int setVersionText(const char* version) { return copyText(setup.versionText, version); }
int setMainExe(const char* path) { return copyText(setup.mainExe, path); }

void windowsFolder(char* out, uint32_t capacity) {
    UINT n = GetWindowsDirectoryA(out, capacity);
    // For a buffer too small the call returns the size it needs, so n >= capacity means no usable
    // path.
    if (n == 0 || n >= capacity) out[0] = '\0';
}

int setDefaultLocation(const char* location) {
    char windows[TEXT_CAPACITY];
    windowsFolder(windows, sizeof windows);
    // With Windows on C:, ":\Games\Foo" becomes "C:\Games\Foo\".
    if (composeDefaultLocation(setup.installFolder, sizeof setup.installFolder, windows, location)) return 1;
    // A drive's root names no folder of the product's own.
    if (lastComponent(setup.productFolder, sizeof setup.productFolder, setup.installFolder) ||
        strchr(setup.productFolder, ':'))
        setup.productFolder[0] = '\0';
    return 0;
}

int setDefaultGroup(const char* group) {
    char folder[TEXT_CAPACITY];
    if (!group || strlen(group) >= sizeof setup.groupName) return 1;
    // Composed into a local first, so that a path too long changes neither groupName nor
    // groupFolder.
    if (composeGroupFolder(folder, sizeof folder, setup.programsFolder, group)) return 1;
    copyText(setup.groupName, group);
    copyText(setup.groupFolder, folder);
    return 0;
}

int setControlStage(int32_t stage) {
    setup.controlStage = stage;
    return 0;
}

int setOsMasks(uint32_t supported, uint32_t excluded) {
    setup.supportedOsMask = supported;
    setup.excludedOsMask = excluded;
    return 0;
}

int setRequireAdmin(uint32_t flags) {
    setup.requireAdmin = flags;
    return 0;
}

int setPayloadResourceId(uint32_t id) {
    setup.payloadResourceId = id;
    return 0;
}

int setLaunchAtExit(const char* program, const char* arguments) {
    char file[TEXT_CAPACITY];
    if (program ? copyText(file, program)
                : joinText(file, sizeof file, setup.installFolder, setup.mainExe))
        return 1;
    // The arguments go first because they can still fail; file already fits a buffer of
    // launchFile's size.
    if (copyText(setup.launchArgs, arguments ? arguments : "")) return 1;
    copyText(setup.launchFile, file);
    setup.launchAtExit = 1;
    return 0;
}
