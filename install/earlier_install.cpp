/*
 * Decides what becomes of each record in an earlier installation's log and splices those that stay
 * into the new one. The caller loads the earlier log, collects this run's values, asks earlierFate
 * about each record and passes the carried ones to insertAfterHeader. Apart from reading the log,
 * nothing here touches the disk. The command and version helpers work on plain strings and share
 * no state with the rest.
 */
#include "install/earlier_install.h"
#include "install/path_rules.h"
#include "common/ascii_case.h"
#include "common/fixed_text.h"
#include <stdlib.h>
#include <string.h>

int loadEarlierLog(const char* logPath, const char* productName, const char* vouchedDigest, LogRecords* out) {
    *out = LogRecords{};
    unsigned char* bytes = nullptr;
    size_t length = 0;
    char hex[SHA256_HEX_CAPACITY];
    // Without a digest the file is not even read. The records are parsed from the same bytes the
    // digest came with, so a file changed afterwards makes no difference.
    if (!vouchedDigest[0] || readLogFileDigest(logPath, &bytes, &length, hex) != LogReadOk) return 1;
    int read = sameText(hex, vouchedDigest) ? readLogRecords(bytes, length, out, nullptr) : LogNotALog;
    free(bytes);
    if (read == LogReadOk && !strcmp(logProductName(*out), productName)) return 0;
    freeLogRecords(out);
    return 1;
}

int uninstallCommandLog(const char* command, char (&log)[EARLIER_TEXT_CAPACITY]) {
    const char* end = command ? strrchr(command, '"') : nullptr;
    if (!end || end == command) return 1;
    const char* start = end - 1;
    while (start > command && *start != '"') start--;
    // The loop also stops at the start of command, which need not be a quote.
    if (*start != '"') return 1;
    size_t n = static_cast<size_t>(end - start - 1);
    if (n == 0 || n >= sizeof log) return 1;
    memcpy(log, start + 1, n);
    log[n] = '\0';
    return 0;
}

int uninstallCommandRuns(const char* command, const char* program) {
    bool quoted = command[0] == '"';
    const char* start = command + quoted;
    const char* end = quoted ? strchr(start, '"') : strchr(start, ' ');
    // An opening quote that is never closed gives length 0 and so no match. The lengths must agree
    // because the comparison looks at n characters only, and a mere prefix would pass.
    size_t n = end ? static_cast<size_t>(end - start) : (quoted ? 0 : strlen(start));
    return n && n == strlen(program) && compareIgnoringCaseN(start, program, n) == 0;
}

// The next dotted part of *text as a number; false when there is none or it is not one.
static bool nextPart(const char** text, uint64_t* part) {
    *part = 0;
    if (!**text) return true;  // missing parts count as 0
    if (**text < '0' || **text > '9') return false;
    while (**text >= '0' && **text <= '9') {
        // Past this limit further digits are consumed but not added, which keeps a long run of
        // digits from overflowing.
        if (*part < 1000000000ull) *part = *part * 10 + static_cast<uint64_t>(**text - '0');
        (*text)++;
    }
    if (**text == '.') (*text)++;
    return true;
}

// 1.10 is newer than 1.9, and 1.2 equals 1.2.0. With 1.2b against 1.2 the parts 1 and 2 agree,
// then the b ends the comparison as equal.
int compareVersions(const char* a, const char* b) {
    while (*a || *b) {
        uint64_t x, y;
        if (!nextPart(&a, &x) || !nextPart(&b, &y)) return 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

static int byFoldedText(const void* a, const void* b) {
    return compareIgnoringCase(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

int collectOurRecords(const LogRecords& records, OurRecords* out) {
    out->count = 0;
    out->values = static_cast<const char**>(malloc((records.count + 1) * sizeof(const char*)));
    if (!out->values) return 1;
    // The header records are skipped, since their values are not things this run made. The array
    // borrows its strings, so records must outlive it.
    for (uint32_t i = LOG_HEADER_RECORDS; i < records.count; i++) out->values[out->count++] = records.records[i].value;
    qsort(out->values, out->count, sizeof(const char*), byFoldedText);
    return 0;
}

void freeOurRecords(OurRecords* ours) {
    free(ours->values);
    ours->values = nullptr;
    ours->count = 0;
}

bool ourRecordsHold(const OurRecords& ours, const char* value) {
    // The search needs the very order the values were sorted in, so both use byFoldedText and
    // ignore case.
    return ours.count && bsearch(&value, ours.values, ours.count, sizeof(const char*), byFoldedText);
}

static bool is(const LogRecord& r, const char* kind) { return strcmp(r.kind, kind) == 0; }
static bool created(const LogRecord& r) { return r.hasDetail && strcmp(r.detail, "c") == 0; }

static bool belowShellFolder(const char* path, const EarlierPlaces& places) {
    for (const char* folder : places.shellFolders)
        if (folder && folder[0] && isPathBelow(path, folder, 0)) return true;
    return false;
}

static bool isShortcut(const char* path) {
    size_t n = strlen(path);
    return n > 4 && sameText(path + n - 4, ".lnk");
}

int earlierFate(const LogRecord& r, const EarlierPlaces& places, const OurRecords& ours) {
    if ((is(r, "CK") || is(r, "WU") || is(r, "WV")) && created(r)) return EarlierCarried;
    bool file = is(r, "WF"), shortcut = is(r, "WL"), folder = is(r, "CD") && created(r);
    if ((!file && !shortcut && !folder) || !isPlainFilePath(r.value)) return EarlierIgnored;
    bool inFolder = isPathBelow(r.value, places.folder, folder);
    bool inShell = belowShellFolder(r.value, places);
    // A file counts only below the earlier folder, so one recorded on the desktop is ignored,
    // while a .lnk or a created folder there still qualifies.
    if (file ? !inFolder : shortcut ? !isShortcut(r.value) || (!inFolder && !inShell) : !inFolder && !inShell)
        return EarlierIgnored;
    if (!ourRecordsHold(ours, r.value)) return folder ? EarlierFolderGoes : EarlierFileGoes;
    // This run made it again and records it itself; a folder it merely found keeps
    // the earlier run's word that the product created it.
    return folder && places.sameFolder ? EarlierCarried : EarlierIgnored;
}

int insertAfterHeader(InstallLog* log, const InstallLog& carried) {
    if (!log->text) return 1;
    const char* at = log->text;
    for (int i = 0; i < LOG_HEADER_RECORDS; i++) {
        at = strstr(at, "\r\n");
        if (!at) return 1;
        at += 2;
    }
    // Tested after the header search, so a log without its header fails even when there is nothing
    // to insert.
    if (!carried.length) return 0;
    InstallLog joined;
    size_t head = static_cast<size_t>(at - log->text);
    // The new buffer is made before the old one is discarded, so running out of memory leaves log
    // intact.
    if (createInstallLog(&joined, log->length + carried.length + 1)) return 1;
    memcpy(joined.text, log->text, head);
    memcpy(joined.text + head, carried.text, carried.length);
    // The extra byte is the terminator. With a header of 60 bytes, a log of 200 and 50 carried,
    // 141 bytes land at offset 110 and fill the 251 allocated.
    memcpy(joined.text + head + carried.length, log->text + head, log->length - head + 1);
    joined.length = log->length + carried.length;
    discardInstallLog(log);
    *log = joined;
    return 0;
}
