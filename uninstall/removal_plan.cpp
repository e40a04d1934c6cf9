#include "uninstall/removal_plan.h"
#include "uninstall/path_rules.h"
#include "common/fixed_text.h"
#include <stdlib.h>
#include <string.h>

namespace {

const char* const uninstallKeyBase = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const appPathsKeyBase = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char* const softwareKeyBase = "HKLM\\Software\\";

struct Planner {
    const LogRecords& log;
    const RemovalContext& context;
    RemovalPlan* plan;
    char logFolder[PLAN_PATH_CAPACITY];
    bool outOfMemory;
};

bool is(const LogRecord& r, const char* kind) { return !strcmp(r.kind, kind); }
bool detailIs(const LogRecord& r, const char* detail) { return r.hasDetail && !strcmp(r.detail, detail); }
bool detailIn(const LogRecord& r, const char* details) {
    return r.hasDetail && strlen(r.detail) == 1 && strchr(details, r.detail[0]);
}

template <typename T> bool grow(T** items, uint32_t count, uint32_t* capacity) {
    if (count < *capacity) return true;
    uint32_t grown = *capacity ? *capacity * 2 : 32;
    void* bigger = realloc(*items, grown * sizeof(T));
    if (!bigger) return false;
    *items = static_cast<T*>(bigger);
    *capacity = grown;
    return true;
}

void addStep(Planner& p, int action, const char* path, const char* valueName, size_t trustedLength = 0) {
    RemovalPlan* plan = p.plan;
    if (!grow(&plan->steps, plan->stepCount, &plan->stepCapacity)) {
        p.outOfMemory = true;
        return;
    }
    RemovalStep& s = plan->steps[plan->stepCount++];
    s.action = action;
    s.trustedLength = static_cast<uint32_t>(trustedLength);
    copyTextCut(s.path, path);
    copyTextCut(s.valueName, valueName ? valueName : "");
}

void leaveAlone(Planner& p, const LogRecord& r, int reason) {
    RemovalPlan* plan = p.plan;
    if (!grow(&plan->leftAlone, plan->leftAloneCount, &plan->leftAloneCapacity)) {
        p.outOfMemory = true;
        return;
    }
    plan->leftAlone[plan->leftAloneCount++] = LeftAloneRecord{reason, r};
}

// The length of the trusted folder that path lies in (allowSame: or is), 0 for none.
size_t trustedIn(const char* path, const char* folder, int allowSame) {
    if (!folder[0] || !isPathBelow(path, folder, allowSame)) return 0;
    size_t n = strlen(folder);
    return folder[n - 1] == '\\' ? n - 1 : n;
}

size_t startMenuRoot(const Planner& p, const char* path) {
    for (const char* folder : p.context.programsFolders)
        if (size_t n = trustedIn(path, folder, 0)) return n;
    return 0;
}

size_t trustedRoot(const Planner& p, const char* path) {
    if (size_t n = trustedIn(path, p.logFolder, 0)) return n;
    if (size_t n = startMenuRoot(p, path)) return n;
    for (const char* folder : p.context.desktopFolders)
        if (size_t n = trustedIn(path, folder, 0)) return n;
    return 0;
}

// The product's Start-menu group: a Start-menu folder holding one of the log's shortcuts.
bool isProductGroup(const Planner& p, const char* folder) {
    if (!startMenuRoot(p, folder)) return false;
    for (uint32_t i = LOG_HEADER_RECORDS; i < p.log.count; i++) {
        const LogRecord& r = p.log.records[i];
        if (is(r, "WL") && isPathBelow(r.value, folder, 0)) return true;
    }
    return false;
}

bool endsWithNoCase(const char* text, const char* tail) {
    size_t n = strlen(text), t = strlen(tail);
    return n >= t && sameText(text + n - t, tail);
}

bool startsWithNoCase(const char* text, const char* head) {
    size_t h = strlen(head);
    char start[PLAN_PATH_CAPACITY];
    if (h >= sizeof start || strlen(text) < h) return false;
    memcpy(start, text, h);
    start[h] = '\0';
    return sameText(start, head);
}

// The name of a file without its folder and without its last extension, into stem.
void fileStem(const char* path, char (&stem)[PLAN_PATH_CAPACITY]) {
    const char* slash = strrchr(path, '\\');
    copyTextCut(stem, slash ? slash + 1 : path);
    char* dot = strrchr(stem, '.');
    if (dot) *dot = '\0';
}

bool logNamesFile(const Planner& p, const char* path) {
    for (uint32_t i = LOG_HEADER_RECORDS; i < p.log.count; i++) {
        const LogRecord& r = p.log.records[i];
        if ((is(r, "WF") || is(r, "FNF") || is(r, "FEF")) && sameText(r.value, path)) return true;
    }
    return false;
}

// The keys the setup itself makes as the product's registration.
bool isRegistrationKey(const Planner& p, const char* key) {
    const char* name = logProductName(p.log);
    char expected[PLAN_PATH_CAPACITY];
    if (!copyText(expected, uninstallKeyBase) && !appendText(expected, name) && sameText(key, expected))
        return true;

    // HKLM\Software\<company>\<product>\<version>, the company one level of any name.
    char tail[PLAN_PATH_CAPACITY];
    if (!copyText(tail, "\\") && !appendText(tail, name) && !appendText(tail, "\\") &&
        !appendText(tail, logVersionText(p.log)) && startsWithNoCase(key, softwareKeyBase) &&
        endsWithNoCase(key, tail)) {
        size_t start = strlen(softwareKeyBase);
        size_t end = strlen(key) - strlen(tail);
        if (end > start && !memchr(key + start, '\\', end - start)) return true;
    }

    // App Paths\<main program>: the program lies next to the log, shares its stem, and
    // the log records it as installed.
    if (startsWithNoCase(key, appPathsKeyBase)) {
        const char* program = key + strlen(appPathsKeyBase);
        char programStem[PLAN_PATH_CAPACITY], logStem[PLAN_PATH_CAPACITY], programPath[PLAN_PATH_CAPACITY];
        fileStem(program, programStem);
        fileStem(p.context.logPath, logStem);
        if (program[0] && !strchr(program, '\\') && sameText(programStem, logStem) &&
            !copyText(programPath, p.logFolder) && !appendText(programPath, "\\") &&
            !appendText(programPath, program) && logNamesFile(p, programPath))
            return true;
    }
    return false;
}

bool isCreatedKey(const Planner& p, const char* key) {
    for (uint32_t i = LOG_HEADER_RECORDS; i < p.log.count; i++) {
        const LogRecord& r = p.log.records[i];
        if (is(r, "CK") && detailIs(r, "c") && isKeyAtOrBelow(key, r.value)) return true;
    }
    return false;
}

bool samePlace(const char* a, const char* b) {
    size_t n = strlen(a), m = strlen(b);
    if (n && a[n - 1] == '\\') n--;
    if (m && b[m - 1] == '\\') m--;
    if (n != m) return false;
    char x[PLAN_PATH_CAPACITY], y[PLAN_PATH_CAPACITY];
    memcpy(x, a, n), x[n] = '\0';
    memcpy(y, b, m), y[m] = '\0';
    return sameText(x, y);
}

// A folder or key named again by an earlier record of the same kind is decided by
// that earlier record: it came first, so everything inside came after it.
bool namedEarlier(const Planner& p, uint32_t index) {
    const LogRecord& r = p.log.records[index];
    for (uint32_t i = LOG_HEADER_RECORDS; i < index; i++)
        if (is(p.log.records[i], r.kind) && samePlace(p.log.records[i].value, r.value)) return true;
    return false;
}

void planFile(Planner& p, const LogRecord& r, int action) {
    if (!isPlainFilePath(r.value) || r.value[strlen(r.value) - 1] == '\\') return leaveAlone(p, r, LeftBadPath);
    if (sameText(r.value, p.context.logPath)) return;  // removed at its own step
    if (p.context.selfPath[0] && sameText(r.value, p.context.selfPath)) return leaveAlone(p, r, LeftUninstaller);
    size_t root = trustedRoot(p, r.value);
    if (!root) return leaveAlone(p, r, LeftOutsideFolders);
    if (action == RemoveShortcut && !endsWithNoCase(r.value, ".lnk")) return leaveAlone(p, r, LeftNotShortcut);
    addStep(p, action, r.value, nullptr, root);
}

void planFolder(Planner& p, const LogRecord& r, uint32_t index) {
    if (!isPlainFilePath(r.value)) return leaveAlone(p, r, LeftBadPath);
    size_t inLogFolder = trustedIn(r.value, p.logFolder, 1);
    bool product = inLogFolder || isProductGroup(p, r.value);
    if (detailIs(r, "e") && !product) return;  // existed before: not ours
    size_t root = inLogFolder ? inLogFolder : trustedRoot(p, r.value);
    if (!root) return leaveAlone(p, r, LeftOutsideFolders);
    if (!namedEarlier(p, index)) addStep(p, RemoveFolder, r.value, nullptr, root);
}

void planKey(Planner& p, const LogRecord& r, uint32_t index) {
    if (!isPlainKeyPath(r.value)) return leaveAlone(p, r, LeftBadPath);
    if (detailIs(r, "e") && !isRegistrationKey(p, r.value)) return;
    if (!namedEarlier(p, index)) addStep(p, RemoveKey, r.value, nullptr);
}

// WU names a key (its default value), WV a value path.
void planValue(Planner& p, const LogRecord& r) {
    char key[PLAN_PATH_CAPACITY];
    const char* name = "";
    if (is(r, "WU") ? copyText(key, r.value) != 0 : splitValuePath(r.value, key, sizeof key, &name) != 0)
        return leaveAlone(p, r, LeftBadPath);
    if (!isPlainKeyPath(key)) return leaveAlone(p, r, LeftBadPath);
    bool registration = isRegistrationKey(p, key);
    if (detailIs(r, "o") && !registration) return;  // replaced a value that was there
    if (!registration && !isCreatedKey(p, key)) return leaveAlone(p, r, LeftKeyNotCreated);
    addStep(p, RemoveValue, key, name);
}

void planRecord(Planner& p, uint32_t index) {
    const LogRecord& r = p.log.records[index];
    if (is(r, "FNF") || is(r, "FEF") || is(r, "FEU") || is(r, "FEV")) return;  // kept by rule
    if (is(r, "WF") && detailIn(r, "curo")) return planFile(p, r, RemoveFile);
    if (is(r, "WL") && detailIs(r, "f")) return planFile(p, r, RemoveShortcut);
    if (is(r, "CD") && detailIn(r, "ce")) return planFolder(p, r, index);
    if (is(r, "CK") && detailIn(r, "ce")) return planKey(p, r, index);
    if ((is(r, "WU") || is(r, "WV")) && detailIn(r, "co")) return planValue(p, r);
    leaveAlone(p, r, LeftUnknownRecord);
}

// The log goes just before the folder that holds it, or last.
void placeLog(Planner& p) {
    addStep(p, RemoveLog, p.context.logPath, nullptr, strlen(p.logFolder));
    if (p.outOfMemory) return;
    RemovalPlan* plan = p.plan;
    uint32_t at = plan->stepCount - 1;
    for (uint32_t i = 0; i + 1 < plan->stepCount; i++) {
        const RemovalStep& s = plan->steps[i];
        if (s.action == RemoveFolder && isPathBelow(p.context.logPath, s.path, 0)) {
            at = i;
            break;
        }
    }
    RemovalStep logStep = plan->steps[plan->stepCount - 1];
    memmove(plan->steps + at + 1, plan->steps + at, (plan->stepCount - 1 - at) * sizeof(RemovalStep));
    plan->steps[at] = logStep;
}

}  // namespace

int planRemoval(const LogRecords& log, const RemovalContext& context, RemovalPlan* plan) {
    *plan = RemovalPlan{};
    Planner p{log, context, plan, {}, false};
    copyTextCut(p.logFolder, context.logPath);
    char* slash = strrchr(p.logFolder, '\\');
    if (slash) *slash = '\0';
    if (!isPlainFilePath(context.logPath) || !isPlainFilePath(p.logFolder)) p.logFolder[0] = '\0';
    for (uint32_t i = log.count; i-- > LOG_HEADER_RECORDS && !p.outOfMemory;) planRecord(p, i);
    if (!p.outOfMemory) placeLog(p);
    if (p.outOfMemory) {
        freeRemovalPlan(plan);
        return 1;
    }
    return 0;
}

void freeRemovalPlan(RemovalPlan* plan) {
    free(plan->steps);
    free(plan->leftAlone);
    *plan = RemovalPlan{};
}

const char* leftAloneText(int reason) {
    switch (reason) {
    case LeftOutsideFolders: return "outside the product's folders";
    case LeftNotShortcut: return "not a shortcut file";
    case LeftKeyNotCreated: return "in a registry key the setup did not create";
    case LeftBadPath: return "not a valid path";
    case LeftUninstaller: return "the uninstaller itself";
    case LeftThroughLink: return "reached through a folder link";
    default: return "not understood";
    }
}
