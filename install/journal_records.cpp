#include "install/journal_records.h"
#include "common/fixed_text.h"
#include "payload/name_rules.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>


namespace {

// How many fields after the letter each kind carries.
int fieldCount(char kind) {
    switch (kind) {
    case 'D': case 'F': case 'T': case 'W': case 'K': return 1;
    case 'A': return 2;
    case 'V': return 3;
    default: return 0;
    }
}

bool plainField(const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++)
        if (*c < 0x20) return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One line without CR LF into r; false when it is not a record.
bool parseLine(const char* line, size_t n, JournalRecord* r) {
    if (n < 2 || line[1] != '\t') return false;
    int fields = fieldCount(line[0]);
    if (!fields) return false;
    *r = JournalRecord{};
    r->kind = line[0];
    char* targets[] = {r->first, r->second, r->old};
    size_t capacities[] = {sizeof r->first, sizeof r->second, sizeof r->old};
    size_t at = 2;
    for (int f = 0; f < fields; f++) {
        size_t end = at;
        while (end < n && line[end] != '\t') end++;
        if ((f + 1 < fields) != (end < n)) return false;  // too few or too many fields
        size_t length = end - at;
        if (length >= capacities[f]) return false;
        memcpy(targets[f], line + at, length);
        targets[f][length] = '\0';
        if (!plainField(targets[f])) return false;
        at = end + 1;
    }
    return r->first[0] != '\0';
}

}  // namespace

int formatJournalLine(char (&line)[JOURNAL_LINE_CAPACITY], char kind, const char* first,
                      const char* second, const char* old) {
    line[0] = '\0';
    int fields = fieldCount(kind);
    const char* values[] = {first, second, old};
    if (!fields) return 1;
    char letter[] = {kind, '\0'};
    copyText(line, letter);
    for (int f = 0; f < fields; f++) {
        size_t capacity = f == 2 ? JOURNAL_OLD_CAPACITY : JOURNAL_PATH_CAPACITY;
        if (!values[f] || !plainField(values[f]) || strlen(values[f]) >= capacity ||
            appendText(line, "\t") || appendText(line, values[f])) {
            line[0] = '\0';
            return 1;
        }
    }
    if (appendText(line, "\r\n")) {
        line[0] = '\0';
        return 1;
    }
    return 0;
}

int formatOldValue(char (&old)[JOURNAL_OLD_CAPACITY], bool existed, uint32_t type,
                   const unsigned char* data, uint32_t size) {
    if (!existed) {
        copyText(old, "-");
        return 0;
    }
    if (size > JOURNAL_OLD_DATA_LIMIT) return 1;
    int n = snprintf(old, sizeof old, "%lu:", static_cast<unsigned long>(type));
    static const char digits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < size; i++) {
        old[n++] = digits[data[i] >> 4];
        old[n++] = digits[data[i] & 15];
    }
    old[n] = '\0';
    return 0;
}

int parseOldValue(const char* old, bool* existed, uint32_t* type, unsigned char* data, uint32_t* size) {
    *existed = false;
    *type = 0;
    *size = 0;
    if (!strcmp(old, "-")) return 0;
    const char* colon = strchr(old, ':');
    if (!colon || colon == old || colon - old > 10) return 1;
    uint64_t t = 0;
    for (const char* c = old; c < colon; c++) {
        if (*c < '0' || *c > '9') return 1;
        t = t * 10 + static_cast<unsigned>(*c - '0');
    }
    const char* hex = colon + 1;
    size_t digits = strlen(hex);
    if (t > UINT32_MAX || digits % 2 || digits / 2 > JOURNAL_OLD_DATA_LIMIT) return 1;
    for (size_t i = 0; i < digits / 2; i++) {
        int high = hexDigit(hex[2 * i]), low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return 1;
        data[i] = static_cast<unsigned char>(high << 4 | low);
    }
    *existed = true;
    *type = static_cast<uint32_t>(t);
    *size = static_cast<uint32_t>(digits / 2);
    return 0;
}

int parseJournalText(const char* text, size_t length, JournalRecords* out) {
    *out = JournalRecords{};
    uint32_t lines = 0;
    for (size_t i = 0; i + 1 < length; i++)
        if (text[i] == '\r' && text[i + 1] == '\n') lines++;
    if (!lines) return 0;
    out->records = static_cast<JournalRecord*>(malloc(lines * sizeof(JournalRecord)));
    if (!out->records) return 1;
    size_t pos = 0;
    while (out->count < lines && nextJournalRecord(text, length, &pos, &out->records[out->count]) == 0) out->count++;
    return 0;
}

int nextJournalRecord(const char* text, size_t length, size_t* pos, JournalRecord* record) {
    while (*pos < length) {
        size_t start = *pos, end = start;
        while (end + 1 < length && !(text[end] == '\r' && text[end + 1] == '\n')) end++;
        if (end + 1 >= length) break;  // cut short: never acted upon
        *pos = end + 2;
        if (parseLine(text + start, end - start, record)) return 0;
    }
    *pos = length;
    return 1;
}

int runJournalPath(char (&path)[JOURNAL_PATH_CAPACITY], const char* windowsFolder, const char* uninstallKeyName) {
    path[0] = '\0';
    size_t n = strlen(windowsFolder);
    if (!n || registryTextFault(uninstallKeyName) ||
        copyText(path, windowsFolder) || (windowsFolder[n - 1] != '\\' && appendText(path, "\\")) ||
        appendText(path, "JovSetup ") || appendText(path, uninstallKeyName) || appendText(path, ".jsj")) {
        path[0] = '\0';
        return 1;
    }
    return 0;
}

void freeJournalRecords(JournalRecords* records) {
    free(records->records);
    *records = JournalRecords{};
}
