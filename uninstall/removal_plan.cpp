#include "uninstall/removal_plan.h"
#include "common/grown_array.h"
#include "common/ascii_case.h"
#include "install/path_rules.h"
#include "common/fixed_text.h"
#include "install/install_log.h"
#include "install/registry_roots.h"
#include <algorithm>
#include <stdlib.h>
#include <string.h>

namespace {

const char* const appPathsKeyBase = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char* const softwareKeyBase = "HKLM\\Software\\";

// A text without one trailing backslash, so "C:\x\" and "C:\x" name one place.
struct Place {
    const char* text;
    size_t length;
};

Place placeOf(const char* text, size_t n) { return {text, n && text[n - 1] == '\\' ? n - 1 : n}; }

Place placeOf(const char* text) { return placeOf(text, strlen(text)); }

// Orders places by their ASCII-lower-case bytes; a place sorts before any it is a prefix of.
int comparePlaces(Place a, Place b) {
    size_t n = a.length < b.length ? a.length : b.length;
    if (int order = compareIgnoringCaseN(a.text, b.text, n)) return order;
    return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

// Record numbers of one selection of records, sorted by value and then by number, so
// that lookups by value take log n and equal values lie together.
struct ValueIndex {
    uint32_t* records;
    uint32_t count;
};

bool is(const LogRecord& r, const char* kind) { return !strcmp(r.kind, kind); }
bool detailIs(const LogRecord& r, const char* detail) { return r.hasDetail && !strcmp(r.detail, detail); }
bool detailIn(const LogRecord& r, const char* details) {
    return r.hasDetail && strlen(r.detail) == 1 && strchr(details, r.detail[0]);
}

enum IndexKind { FoldersIndex, KeysIndex, CreatedKeysIndex, ShortcutsIndex, FilesIndex, INDEX_KINDS };

bool belongsTo(const LogRecord& r, int index) {
    switch (index) {
    case FoldersIndex: return is(r, "CD");
    case KeysIndex: return is(r, "CK");
    case CreatedKeysIndex: return is(r, "CK") && detailIs(r, "c");
    case ShortcutsIndex: return is(r, "WL");
    default: return is(r, "WF") || is(r, "FNF") || is(r, "FEF");
    }
}

bool buildIndex(const LogRecords& log, int kind, ValueIndex* index) {
    uint32_t n = 0;
    for (uint32_t i = LOG_HEADER_RECORDS; i < log.count; i++) n += belongsTo(log.records[i], kind);
    index->records = static_cast<uint32_t*>(malloc((n ? n : 1) * sizeof(uint32_t)));
    index->count = 0;
    if (!index->records) return false;
    for (uint32_t i = LOG_HEADER_RECORDS; i < log.count; i++)
        if (belongsTo(log.records[i], kind)) index->records[index->count++] = i;
    std::sort(index->records, index->records + n, [&log](uint32_t a, uint32_t b) {
        int order = comparePlaces(placeOf(log.records[a].value), placeOf(log.records[b].value));
        return order ? order < 0 : a < b;
    });
    return true;
}

// The first position in index whose value does not sort before place.
uint32_t lowerBound(const LogRecords& log, const ValueIndex& index, Place place) {
    uint32_t low = 0, high = index.count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (comparePlaces(placeOf(log.records[index.records[middle]].value), place) < 0) low = middle + 1;
        else high = middle;
    }
    return low;
}

bool holdsValue(const LogRecords& log, const ValueIndex& index, Place place) {
    uint32_t at = lowerBound(log, index, place);
    return at < index.count && comparePlaces(placeOf(log.records[index.records[at]].value), place) == 0;
}

// Whether index holds a value that starts with place and a backslash.
bool holdsValueBelow(const LogRecords& log, const ValueIndex& index, Place place) {
    char head[PLAN_PATH_CAPACITY + 1];
    if (place.length + 1 >= sizeof head) return false;
    memcpy(head, place.text, place.length);
    head[place.length] = '\\';
    Place below = {head, place.length + 1};
    uint32_t at = lowerBound(log, index, below);
    if (at == index.count) return false;
    Place found = placeOf(log.records[index.records[at]].value);
    return found.length > below.length && comparePlaces({found.text, below.length}, below) == 0;
}

struct Planner {
    const LogRecords& log;
    const RemovalContext& context;
    RemovalPlan* plan;
    char installFolder[PLAN_PATH_CAPACITY];  // "" when the log records no folder
    char logFolder[PLAN_PATH_CAPACITY];
    ValueIndex indexes[INDEX_KINDS];
    bool* repeated;  // per record: a folder or key named by an earlier record
    bool outOfMemory;
};


void addStep(Planner& p, int action, const char* path, size_t pathLength, const char* valueName = "") {
    RemovalPlan* plan = p.plan;
    if (!growArray(&plan->steps, plan->stepCount, &plan->stepCapacity)) {
        p.outOfMemory = true;
        return;
    }
    plan->steps[plan->stepCount++] = RemovalStep{action, path, static_cast<uint32_t>(pathLength), valueName};
}

void addStep(Planner& p, int action, const char* path) { addStep(p, action, path, strlen(path)); }

void leaveAlone(Planner& p, const LogRecord& r, int reason) {
    RemovalPlan* plan = p.plan;
    if (!growArray(&plan->leftAlone, plan->leftAloneCount, &plan->leftAloneCapacity)) {
        p.outOfMemory = true;
        return;
    }
    plan->leftAlone[plan->leftAloneCount++] = LeftAloneRecord{reason, &r};
}

bool isBelowAny(const char* path, const char (&folders)[2][PLAN_PATH_CAPACITY]) {
    for (const char* folder : folders)
        if (folder[0] && isPathBelow(path, folder, 0)) return true;
    return false;
}

bool inShellFolders(const Planner& p, const char* path) {
    return isBelowAny(path, p.context.programsFolders) || isBelowAny(path, p.context.desktopFolders);
}

bool inInstallFolder(const Planner& p, const char* path, int allowSame) {
    return p.installFolder[0] && isPathBelow(path, p.installFolder, allowSame);
}

// The product's Start-menu group: a Start-menu folder holding one of the log's shortcuts.
bool isProductGroup(const Planner& p, const char* folder) {
    return isBelowAny(folder, p.context.programsFolders) &&
           holdsValueBelow(p.log, p.indexes[ShortcutsIndex], placeOf(folder));
}

bool endsWithNoCase(const char* text, const char* tail) {
    size_t n = strlen(text), t = strlen(tail);
    return n >= t && sameText(text + n - t, tail);
}

bool startsWithNoCase(const char* text, const char* head) {
    size_t h = strlen(head);
    return strlen(text) >= h && comparePlaces({text, h}, {head, h}) == 0;
}

// The name of a file without its folder and without its last extension, into stem.
void fileStem(const char* path, char (&stem)[PLAN_PATH_CAPACITY]) {
    const char* slash = strrchr(path, '\\');
    copyTextCut(stem, slash ? slash + 1 : path);
    char* dot = strrchr(stem, '.');
    if (dot) *dot = '\0';
}

// The keys the setup itself makes as the product's registration.
bool isRegistrationKey(const Planner& p, const char* key) {
    if (p.context.uninstallKey[0] && sameText(key, p.context.uninstallKey)) return true;

    // HKLM\Software\<company>\<product>\<version>, the company one level of any name.
    char tail[PLAN_PATH_CAPACITY];
    if (!copyText(tail, "\\") && !appendText(tail, logProductName(p.log)) && !appendText(tail, "\\") &&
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
            !appendText(programPath, program) && holdsValue(p.log, p.indexes[FilesIndex], placeOf(programPath)))
            return true;
    }
    return false;
}

// A created key at or below which key lies: one of key's levels is named by "CK" "c".
bool isCreatedKey(const Planner& p, const char* key) {
    size_t n = strlen(key);
    for (size_t end = ROOT_PREFIX_LENGTH; end <= n; end++)
        if ((end == n || key[end] == '\\') && holdsValue(p.log, p.indexes[CreatedKeysIndex], {key, end}))
            return true;
    return false;
}

void planFile(Planner& p, const LogRecord& r, int action) {
    if (!isPlainFilePath(r.value) || r.value[strlen(r.value) - 1] == '\\') return leaveAlone(p, r, LeftBadPath);
    if (sameText(r.value, p.context.logPath)) return;  // removed at its own step
    if (p.context.selfPath[0] && sameText(r.value, p.context.selfPath)) return leaveAlone(p, r, LeftUninstaller);
    bool anyFile = action == RemoveFile && inInstallFolder(p, r.value, 0);
    if (!anyFile && !inInstallFolder(p, r.value, 0) && !inShellFolders(p, r.value))
        return leaveAlone(p, r, LeftOutsideFolders);
    if (!anyFile && !endsWithNoCase(r.value, ".lnk")) return leaveAlone(p, r, LeftNotShortcut);
    addStep(p, action, r.value);
}

void planFolder(Planner& p, const LogRecord& r, uint32_t index) {
    if (!isPlainFilePath(r.value)) return leaveAlone(p, r, LeftBadPath);
    bool product = inInstallFolder(p, r.value, 1) || isProductGroup(p, r.value);
    if (detailIs(r, "e") && !product) return;  // existed before: not ours
    if (!product && !inShellFolders(p, r.value))
        return leaveAlone(p, r, LeftOutsideFolders);
    if (!p.repeated[index]) addStep(p, RemoveFolder, r.value);
}

void planKey(Planner& p, const LogRecord& r, uint32_t index) {
    if (!isPlainKeyPath(r.value)) return leaveAlone(p, r, LeftBadPath);
    if (detailIs(r, "e") && !isRegistrationKey(p, r.value)) return;
    if (!p.repeated[index]) addStep(p, RemoveKey, r.value);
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
    // A file type adds values beside those of a class or extension that was there: the
    // uninstall takes away just those, value by value.
    bool addedToFileType = registryRootIndex(key) == 0 && detailIs(r, "c");
    if (!registration && !addedToFileType && !isCreatedKey(p, key)) return leaveAlone(p, r, LeftKeyNotCreated);
    addStep(p, RemoveValue, r.value, strlen(key), name);
}

void planRecord(Planner& p, uint32_t index) {
    const LogRecord& r = p.log.records[index];
    if (is(r, "FNF") || is(r, "FEF") || is(r, "FEU") || is(r, "FEV")) return;  // kept by rule
    // "t": a file left to the next restart (an old image in use, or new content waiting to
    // replace a held file), removed when it is still there.
    if (is(r, "WF") && detailIn(r, "curot")) return planFile(p, r, RemoveFile);
    if (is(r, "WL") && detailIs(r, "f")) return planFile(p, r, RemoveShortcut);
    if (is(r, "CD") && detailIn(r, "ce")) return planFolder(p, r, index);
    if (is(r, "CK") && detailIn(r, "ce")) return planKey(p, r, index);
    if ((is(r, "WU") || is(r, "WV")) && detailIn(r, "co")) return planValue(p, r);
    leaveAlone(p, r, LeftUnknownRecord);
}

// A folder or key named again by an earlier record of the same kind is decided by
// that earlier record: it came first, so everything inside came after it.
void markRepeated(Planner& p, const ValueIndex& index) {
    for (uint32_t i = 1; i < index.count; i++)
        p.repeated[index.records[i]] = comparePlaces(placeOf(p.log.records[index.records[i - 1]].value),
                                                     placeOf(p.log.records[index.records[i]].value)) == 0;
}

// Moves the step at index `from` to position `to` (to <= from), keeping the order of the rest.
void moveStep(RemovalPlan* plan, uint32_t from, uint32_t to) {
    RemovalStep step = plan->steps[from];
    memmove(plan->steps + to + 1, plan->steps + to, (from - to) * sizeof(RemovalStep));
    plan->steps[to] = step;
}

// The log goes just before the folder that holds it, or last.
void placeLog(Planner& p) {
    addStep(p, RemoveLog, p.context.logPath);
    if (p.outOfMemory) return;
    RemovalPlan* plan = p.plan;
    for (uint32_t i = 0; i + 1 < plan->stepCount; i++) {
        const RemovalStep& s = plan->steps[i];
        if (s.action == RemoveFolder && isPathBelow(p.context.logPath, s.path, 0))
            return moveStep(plan, plan->stepCount - 1, i);
    }
}

// The digest value that vouched for the log goes after everything else; then the
// uninstall entry and the keys above it, which only that value kept from being empty.
void placeDigestLast(Planner& p) {
    const char* entry = p.context.uninstallKey;
    if (!entry[0]) return;
    RemovalPlan* plan = p.plan;
    RemovalStep keys[16];  // the entry and its levels, each named once
    uint32_t kept = 0, moved = 0;
    for (uint32_t i = 0; i < plan->stepCount; i++) {
        const RemovalStep& s = plan->steps[i];
        if (s.action == RemoveKey && moved < 16 && isKeyAtOrBelow(entry, s.path)) keys[moved++] = s;
        else plan->steps[kept++] = s;
    }
    plan->stepCount = kept;
    addStep(p, RemoveValue, entry, strlen(entry), LOG_DIGEST_VALUE);
    for (uint32_t i = 0; i < moved && !p.outOfMemory; i++) addStep(p, RemoveKey, keys[i].path);
}

}  // namespace

int planRemoval(const LogRecords& log, const RemovalContext& context, RemovalPlan* plan) {
    *plan = RemovalPlan{};
    Planner p{log, context, plan, {}, {}, {}, nullptr, false};
    logInstallFolder(log, p.installFolder);
    copyTextCut(p.logFolder, context.logPath);
    char* slash = strrchr(p.logFolder, '\\');
    if (slash) *slash = '\0';
    if (!isPlainFilePath(context.logPath) || !isPlainFilePath(p.logFolder)) p.logFolder[0] = '\0';
    p.repeated = static_cast<bool*>(calloc(log.count ? log.count : 1, sizeof(bool)));
    p.outOfMemory = !p.repeated;
    for (int k = 0; k < INDEX_KINDS && !p.outOfMemory; k++) p.outOfMemory = !buildIndex(log, k, &p.indexes[k]);
    if (!p.outOfMemory) {
        markRepeated(p, p.indexes[FoldersIndex]);
        markRepeated(p, p.indexes[KeysIndex]);
    }
    for (uint32_t i = log.count; i-- > LOG_HEADER_RECORDS && !p.outOfMemory;) planRecord(p, i);
    if (!p.outOfMemory) placeLog(p);
    if (!p.outOfMemory) placeDigestLast(p);
    for (ValueIndex& index : p.indexes) free(index.records);
    free(p.repeated);
    if (p.outOfMemory) {
        freeRemovalPlan(plan);
        return 1;
    }
    return 0;
}

void logInstallFolder(const LogRecords& log, char (&folder)[PLAN_PATH_CAPACITY]) {
    folder[0] = '\0';
    for (uint32_t i = LOG_HEADER_RECORDS; i < log.count; i++) {
        const LogRecord& r = log.records[i];
        if (!is(r, "CD")) continue;
        // A drive root is never one product's folder.
        if (isPlainFilePath(r.value) && placeOf(r.value).length > 2) copyTextCut(folder, r.value);
        return;
    }
}

void stepPath(const RemovalStep& step, char (&out)[PLAN_PATH_CAPACITY]) {
    size_t n = step.pathLength < sizeof out ? step.pathLength : sizeof out - 1;
    memcpy(out, step.path, n);
    out[n] = '\0';
}

int compareStepPaths(const RemovalStep& a, const RemovalStep& b) {
    return comparePlaces(placeOf(a.path, a.pathLength), placeOf(b.path, b.pathLength));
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
    case LeftThroughLink: return "reached through a link";
    case LeftElsewhere: return "the path leads to another place";
    default: return "not understood";
    }
}
