#include "install/register_product.h"
#include "install/engine_flags.h"
#include "install/extract_entry.h"
#include "install/progress_bars.h"
#include "install/registry_paths.h"
#include "app/setup_state.h"
#include "app/page_protocol.h"
#include "common/fixed_text.h"
#include "app/path_text.h"
#include "app/setup_texts.h"
#include <string.h>

// Finds the program in the payload and forms the uninstall command. trustOfSetup in
// run_journal.cpp spells the same name out again, so the two must change together.
static const char UNINSTALLER_NAME[] = "JOV_UI.EXE";

// Text built from pieces; 1 when the result would exceed 255 characters.
static int joinTexts(char (&out)[TEXT_CAPACITY], const char* const* pieces, size_t count) {
    // The callers' buffers are uninitialised, so the text must be made empty before the first
    // piece is appended.
    out[0] = '\0';
    for (size_t i = 0; i < count; i++)
        if (appendText(out, pieces[i])) return 1;
    return 0;
}
// N is deduced from the braced list, so the count cannot disagree with the pieces given.
template <size_t N> static int join(char (&out)[TEXT_CAPACITY], const char* const (&pieces)[N]) {
    return joinTexts(out, pieces, N);
}

static int registerProductKey() {
    char key[TEXT_CAPACITY];
    return join(key, {"HKLM\\Software\\", setup.companyName, "\\", setup.productName, "\\",
                      setup.versionText}) ||
           createKeyPath(key, nullptr, 0);
}

// With installFolder "C:\App\" and mainExe "Bin\Jov.exe", the key ends in "Jov.exe", its default
// value is "C:\App\Bin\Jov.exe" and its "path" value is "C:\App\Bin". The two parts are joined
// without a separator, so installFolder must end in a backslash.
static int registerAppPath() {
    const char* slash = strrchr(setup.mainExe, '\\');
    const char* fileName = slash ? slash + 1 : setup.mainExe;
    char key[TEXT_CAPACITY], program[TEXT_CAPACITY], valuePath[TEXT_CAPACITY], folder[TEXT_CAPACITY];
    if (join(key, {"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\", fileName}) ||
        join(program, {setup.installFolder, setup.mainExe}) || createKeyPath(key, program, 0) ||
        join(valuePath, {key, "\\path"}))
        return 1;
    // Both buffers have the same capacity, so this copy cannot overflow.
    copyText(folder, program);
    char* last = strrchr(folder, '\\');
    if (!last) return 1;
    *last = '\0';
    return setKeyValue(valuePath, folder, 0);
}

static int windowsFolder(char (&folder)[TEXT_CAPACITY]) {
    UINT n = GetWindowsDirectoryA(folder, TEXT_CAPACITY);
    // GetWindowsDirectoryA returns 0 on failure and the size it needs when the buffer is too
    // small, so either result means there is no usable path.
    if (n == 0 || n >= TEXT_CAPACITY) return 1;
    // The callers append a file name directly: "C:\Windows" becomes "C:\Windows\", while a path
    // that already ends in a backslash stays as it is.
    return folder[n - 1] != '\\' && appendText(folder, "\\");
}

// "<Windows folder>\JOV_UI.EXE" with the options (a blank, or " /quiet ") and the quoted log.
static int uninstallCommand(char (&out)[TEXT_CAPACITY], const char* windows, const char* options) {
    return join(out, {"\"", windows, UNINSTALLER_NAME, "\"", options, "\"", setup.installLogPath, "\""});
}

// The values Windows' Programs list reads besides the name and the command: text
// values, then numbers. A value with no text (a product without a web site) is left out.
static int registerProgramsListValues(const char* key, const char* windows) {
    char folder[TEXT_CAPACITY], program[TEXT_CAPACITY], quiet[TEXT_CAPACITY], site[TEXT_CAPACITY], date[TEXT_CAPACITY];
    SYSTEMTIME today;
    GetLocalTime(&today);
    if (copyText(folder, setup.installFolder) || join(program, {setup.installFolder, setup.mainExe}) ||
        uninstallCommand(quiet, windows, " /quiet ") ||
        composeInstallDate(date, sizeof date, today.wYear, today.wMonth, today.wDay))
        return 1;
    // A site too long for its scheme is still the product's site: it goes as it stands.
    if (composeWebAddress(site, sizeof site, setup.webSite)) copyTextCut(site, setup.webSite);
    removeBackslash(folder);
    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"DisplayVersion", setup.versionText}, {"Publisher", setup.companyName},
        {"DisplayIcon", program},              {"InstallLocation", folder},
        {"InstallDate", date},                 {"URLInfoAbout", site},
        {"QuietUninstallString", quiet},
    };
    char valuePath[TEXT_CAPACITY];
    for (const auto& v : texts)
        if (v.text[0] && (join(valuePath, {key, "\\", v.name}) || setKeyValue(valuePath, v.text, 0))) return 1;
    const struct {
        const char* name;
        uint32_t number;
    } numbers[] = {
        {"EstimatedSize", installedKilobytes(payload, setup.controlStage)},
        {"NoModify", 1},
        {"NoRepair", 1},
    };
    for (const auto& v : numbers)
        if (join(valuePath, {key, "\\", v.name}) || setKeyNumber(valuePath, v.number, 0)) return 1;
    return 0;
}

static int uninstallKeyPath(char (&key)[TEXT_CAPACITY]) {
    return join(key, {"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", setup.productName});
}

static int registerUninstallEntry(const char* windows) {
    char key[TEXT_CAPACITY], valuePath[TEXT_CAPACITY], text[TEXT_CAPACITY];
    // createKeyPath leaves this path in setup.lastKeyPath, so the value writes that follow open
    // the key directly instead of walking its levels again.
    if (uninstallKeyPath(key) || createKeyPath(key, nullptr, 0)) return 1;
    if (join(valuePath, {key, "\\DisplayName"}) ||
        join(text, {setup.productName, " ", setup.versionText}) || setKeyValue(valuePath, text, 0))
        return 1;
    return join(valuePath, {key, "\\UninstallString"}) ||
           uninstallCommand(text, windows, " ") ||
           setKeyValue(valuePath, text, 0) || registerProgramsListValues(key, windows);
}

static int placeUninstaller(const char* windows) {
    int32_t index = findEntry(payload, setup.controlStage, UNINSTALLER_NAME);
    if (index < 0) return 1;
    // The same uninstaller already there stays as it is: another product's uninstaller
    // may be running from it, and replacing a running image leaves a copy for the restart.
    char path[TEXT_CAPACITY];
    if (join(path, {windows, UNINSTALLER_NAME}) == 0 && holdsEntryBytes(path, index)) return 0;
    return extractEntry(setup.pageWindow, index, windows, NoLog | KeepNewerSilently) == -1;
}

int32_t registerProduct(uint32_t base, uint32_t total) {
    char windows[TEXT_CAPACITY];
    if (windowsFolder(windows)) return ANSWER_FAILED;
    // The uninstall entry only once the uninstaller it names is in place.
    for (uint32_t step = 0; step < 4; step++) {
        int failed = step == 0   ? registerProductKey()
                     : step == 1 ? registerAppPath()
                     : step == 2 ? placeUninstaller(windows)
                                 : registerUninstallEntry(windows);
        // A Cancel for an uninstaller in use (another product's uninstall runs) is an abort.
        if (failed) return setup.abortRequested ? ANSWER_ABORTED : ANSWER_FAILED;
        setProgress(-1, 0, -1, 0, static_cast<int32_t>(base + step + 1), total);
    }
    return ANSWER_DONE;
}

int registerLogDigest() {
    char key[TEXT_CAPACITY], valuePath[TEXT_CAPACITY], digest[SHA256_HEX_CAPACITY];
    // The digest must be taken before the value is written, and NoLog keeps createKeyPath's and
    // writeValue's records out of the log it describes. The value's old data still goes to
    // journalValueBefore.
    logFileDigest(setup.installLog, digest);
    // Not logged: the log is already written, and the uninstaller removes this value last.
    return uninstallKeyPath(key) || join(valuePath, {key, "\\", LOG_DIGEST_VALUE}) ||
           setKeyValue(valuePath, digest, NoLog);
}
