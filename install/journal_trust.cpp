#include "install/journal_trust.h"
#include "install/path_rules.h"
#include "install/registry_roots.h"
#include "common/fixed_text.h"
#include <string.h>

namespace {

// path with a suffix of ".~" letter and one digit removed into base; false without one.
bool withoutSuffix(const char* path, char letter, char (&base)[JOURNAL_PATH_CAPACITY]) {
    size_t n = strlen(path);
    if (n < 5 || path[n - 4] != '.' || path[n - 3] != '~' || path[n - 2] != letter ||
        path[n - 1] < '0' || path[n - 1] > '9')
        return false;
    memcpy(base, path, n - 4);
    base[n - 4] = '\0';
    return true;
}

bool inTrustedFolder(const char* path, const JournalTrust& trust, int allowSame) {
    if (!isPlainFilePath(path)) return false;
    if (trust.journalFolder[0] && isPathBelow(path, trust.journalFolder, allowSame)) return true;
    for (const char* folder : trust.programsFolders)
        if (folder[0] && isPathBelow(path, folder, 0)) return true;
    for (const char* folder : trust.desktopFolders)
        if (folder[0] && isPathBelow(path, folder, 0)) return true;
    return false;
}

bool isShortcut(const char* path) {
    size_t n = strlen(path);
    return n > 4 && sameText(path + n - 4, ".lnk");
}

// Any file below the journal's folder; in the shell folders only shortcuts, the one
// kind of file the run saves there.
bool trustedFile(const char* path, const JournalTrust& trust) {
    if (isPlainFilePath(path) && trust.journalFolder[0] && isPathBelow(path, trust.journalFolder, 0)) return true;
    if (isShortcut(path) && inTrustedFolder(path, trust, 0)) return true;
    return trust.uninstallerPath[0] && isPlainFilePath(path) && sameText(path, trust.uninstallerPath);
}

// The key lies within a scope; with levelsOnTheWay, also when it is one of the levels
// between a scope's base and its key.
bool inKeyScope(const char* key, const JournalTrust& trust, bool levelsOnTheWay) {
    if (!isPlainKeyPath(key)) return false;
    size_t n = strlen(key);
    for (uint32_t i = 0; i < trust.keyScopeCount; i++) {
        const JournalKeyScope& scope = trust.keyScopes[i];
        if (isKeyAtOrBelow(key, scope.key)) return true;
        if (levelsOnTheWay && n > scope.baseLength && isKeyAtOrBelow(scope.key, key)) return true;
    }
    return false;
}

// A key that the run created held no values before it, so the first value set in it
// was new ("-"): only deleting it is ever the undo. Restoring old data would let a
// journal write anything below a key it merely claims to have created. The K records
// are looked up by the hash of the key and of each key above it.
bool createdByJournal(JournalIndex* journal, uint32_t before, const char* key) {
    size_t n = strlen(key);
    JournalRecord k;
    for (size_t length = ROOT_PREFIX_LENGTH; length <= n; length++) {
        if (length < n && key[length] != '\\') continue;
        uint32_t hash = journalKeyHash(key, length);
        const JournalKeyMark* marks = journal->keys;
        uint32_t low = 0, high = journal->keyCount;
        while (low < high) {
            uint32_t middle = low + (high - low) / 2;
            if (marks[middle].hash < hash) low = middle + 1;
            else high = middle;
        }
        for (uint32_t i = low; i < journal->keyCount && marks[i].hash == hash; i++)
            if (marks[i].record < before && journalRecordAt(journal, marks[i].record, &k) == 0 && k.kind == 'K' &&
                isKeyAtOrBelow(key, k.first))
                return true;
    }
    return false;
}

}  // namespace

int makeKeyScope(JournalKeyScope* scope, const char* base, const char* key) {
    size_t n = strlen(base);
    bool root = n == ROOT_PREFIX_LENGTH - 1 && registryRootIndex(key) >= 0 && !strncmp(key, base, n);
    if (!isPlainKeyPath(key) || !(root || (isKeyAtOrBelow(key, base) && !sameText(key, base))) ||
        copyText(scope->key, key))
        return 1;
    scope->baseLength = static_cast<uint32_t>(n);
    return 0;
}

int addKeyScope(JournalTrust* trust, const char* base, const char* key) {
    if (trust->keyScopeCount >= JOURNAL_KEY_SCOPES || makeKeyScope(&trust->keyScopes[trust->keyScopeCount], base, key))
        return 1;
    trust->keyScopeCount++;
    return 0;
}

int addProductKeyScopes(JournalTrust* trust, const char* company, const char* product, const char* mainExe,
                        const char* uninstallKeyName) {
    static const char software[] = "HKLM\\Software";
    static const char appPaths[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    static const char uninstall[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    const char* slash = strrchr(mainExe, '\\');
    const char* program = slash ? slash + 1 : mainExe;
    char key[JOURNAL_PATH_CAPACITY];
    int failed = 0;
    if (company[0] && product[0])
        failed |= copyText(key, software) || appendText(key, "\\") || appendText(key, company) ||
                  appendText(key, "\\") || appendText(key, product) || addKeyScope(trust, software, key);
    if (program[0])
        failed |= copyText(key, appPaths) || appendText(key, "\\") || appendText(key, program) ||
                  addKeyScope(trust, appPaths, key);
    if (uninstallKeyName[0])
        failed |= copyText(key, uninstall) || appendText(key, "\\") || appendText(key, uninstallKeyName) ||
                  addKeyScope(trust, uninstall, key);
    return failed;
}

int journalRecordTrusted(JournalIndex* journal, uint32_t index, const JournalRecord& r, const JournalTrust& trust) {
    char base[JOURNAL_PATH_CAPACITY];
    switch (r.kind) {
    case 'D': return inTrustedFolder(r.first, trust, 1);
    case 'F':
    case 'W': return trustedFile(r.first, trust);
    case 'T': return withoutSuffix(r.first, 'j', base) && trustedFile(base, trust);
    case 'A':
        return (trustedFile(r.first, trust) ||
                (trust.earlierFolder[0] && isPlainFilePath(r.first) && isPathBelow(r.first, trust.earlierFolder, 0))) &&
               withoutSuffix(r.second, 'k', base) && sameText(base, r.first);
    case 'K': return inKeyScope(r.first, trust, true);
    case 'V': return inKeyScope(r.first, trust, false) && !strcmp(r.old, "-") && createdByJournal(journal, index, r.first);
    default: return 0;
    }
}
