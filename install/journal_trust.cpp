#include "install/journal_trust.h"
#include "install/path_rules.h"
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

// A key that the run created held no values before it, so the first value set in it
// was new ("-"): only deleting it is ever the undo. Restoring old data would let a
// planted journal write anything below a key it merely claims to have created.
bool createdByJournal(const JournalRecords& journal, uint32_t before, const char* key) {
    for (uint32_t i = 0; i < before; i++)
        if (journal.records[i].kind == 'K' && isKeyAtOrBelow(key, journal.records[i].first)) return true;
    return false;
}

}  // namespace

int journalRecordTrusted(const JournalRecords& journal, uint32_t index, const JournalTrust& trust) {
    const JournalRecord& r = journal.records[index];
    char base[JOURNAL_PATH_CAPACITY];
    switch (r.kind) {
    case 'D': return inTrustedFolder(r.first, trust, 1);
    case 'F':
    case 'W': return trustedFile(r.first, trust);
    case 'T': return withoutSuffix(r.first, 'j', base) && trustedFile(base, trust);
    case 'A':
        return trustedFile(r.first, trust) && withoutSuffix(r.second, 'k', base) &&
               sameText(base, r.first);
    case 'K': return isPlainKeyPath(r.first);
    case 'V': return isPlainKeyPath(r.first) && !strcmp(r.old, "-") && createdByJournal(journal, index, r.first);
    default: return 0;
    }
}
