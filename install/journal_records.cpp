/*
 * Turns journal records into lines of text and back, and finds records again by number without
 * holding the whole journal in memory. A line is a kind letter, its fields with a tab before each,
 * and CR LF; fieldCount rules both writing and parsing. indexJournal goes through the source once
 * and keeps where each record starts, and journalRecordAt then reads a record again from there.
 * The source must outlive the index, which keeps a pointer to it.
 */
#include "install/journal_records.h"
#include "common/ascii_case.h"
#include "common/fixed_text.h"
#include "common/grown_array.h"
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
    // Zero stands for an unknown kind, which both the writer and the parser refuse.
    default: return 0;
    }
}

// A tab or CR LF inside a field would be read back as the end of the field or line. The comparison
// is unsigned, so bytes from 0x80 up, as in accented letters, pass.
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
        // Each field but the last must end at a tab, and the last at the end of the line. An A
        // line with one field fails at its first field, one with three at its second.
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

// Fields beyond those the kind carries are ignored, and a needed one that is null is refused.
// After a failure line is empty, so no half-made record is left in it.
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

// The value is kept as its type in decimal, a colon and its data in hexadecimal: type 4 with the
// bytes 01 00 00 00 gives 4:01000000. A lone minus sign means there was no value, which differs
// from an existing value without data, such as 1: with nothing after it.
int formatOldValue(char (&old)[JOURNAL_OLD_CAPACITY], bool existed, uint32_t type,
                   const unsigned char* data, uint32_t size) {
    if (!existed) {
        copyText(old, "-");
        return 0;
    }
    // Checked before anything is written, because the loop below has no bounds check of its own.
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
    // Ten digits are enough for the largest 32-bit type, 4294967295. Ten digits can also say
    // 9999999999, so the number is gathered in 64 bits and compared with the limit afterwards.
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

// Lines that are no records are passed over; pos moves behind a line before it is parsed, so the
// next call goes on after it either way. At the end pos is length and the answer 1.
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

// The folder may end in a backslash or not: C:\Windows and the key name App give
// C:\Windows\JovSetup App.jsj. On failure path is empty.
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

namespace {

// The piece of text read at once: more than the longest record's line.
enum { JOURNAL_WINDOW = 64 * 1024 };
static_assert(int{JOURNAL_LINE_CAPACITY} < int{JOURNAL_WINDOW}, "a record's line fits the window");

// Needs no bounds check, since indexJournal and journalRecordAt ask only for bytes within the
// source's length.
int readText(void* context, uint32_t offset, char* buffer, uint32_t size) {
    memcpy(buffer, static_cast<const char*>(context) + offset, size);
    return 0;
}

// Where the first CR LF of text[from, n) begins, or n when there is none.
uint32_t lineEnd(const char* text, uint32_t from, uint32_t n) {
    // A CR in the last byte is not taken for a line end, because its LF is not in view.
    for (uint32_t i = from; i + 1 < n; i++)
        if (text[i] == '\r' && text[i + 1] == '\n') return i;
    return n;
}

// Notes the line beginning at start when it is a record; false when memory ran out.
bool addLine(JournalIndex* index, const char* line, uint32_t n, uint32_t start, uint32_t* startsCapacity,
             uint32_t* keysCapacity) {
    JournalRecord record;
    if (!parseLine(line, n, &record)) return true;
    if (!growArray(&index->starts, index->count, startsCapacity)) return false;
    if (record.kind == 'K') {
        if (!growArray(&index->keys, index->keyCount, keysCapacity)) return false;
        // count is raised only below, so here it is still the number of this very record.
        index->keys[index->keyCount++] = {journalKeyHash(record.first, strlen(record.first)), index->count};
    }
    index->starts[index->count++] = start;
    return true;
}

int byHash(const void* a, const void* b) {
    // Compared rather than subtracted: the difference of two unsigned hashes can wrap and give the
    // wrong sign.
    uint32_t x = static_cast<const JournalKeyMark*>(a)->hash, y = static_cast<const JournalKeyMark*>(b)->hash;
    return x < y ? -1 : x > y;
}

}  // namespace

// Keys that differ only in ASCII case get the same hash. Different keys can share one too, so
// equal hashes alone do not prove equal keys.
uint32_t journalKeyHash(const char* key, size_t length) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; i++) {
        hash ^= static_cast<unsigned char>(asciiLower(key[i]));
        hash *= 16777619u;
    }
    return hash;
}

// The text is not copied and must stay in place while the source is used.
JournalSource journalTextSource(const char* text, size_t length) {
    return JournalSource{readText, const_cast<char*>(text), static_cast<uint32_t>(length)};
}

int indexJournal(const JournalSource* source, JournalIndex* index) {
    *index = JournalIndex{};
    index->source = source;
    index->window = static_cast<char*>(malloc(JOURNAL_WINDOW));
    if (!index->window) return 1;
    uint32_t startsCapacity = 0, keysCapacity = 0;
    uint32_t pos = 0;       // where the next line begins
    bool skipping = false;  // inside a line longer than the window, which is no record
    while (pos < source->length) {
        uint32_t size = source->length - pos < JOURNAL_WINDOW ? source->length - pos : uint32_t{JOURNAL_WINDOW};
        if (source->read(source->context, pos, index->window, size)) {
            freeJournalIndex(index);
            return 1;
        }
        uint32_t at = 0;
        for (uint32_t end; (end = lineEnd(index->window, at, size)) < size; at = end + 2) {
            if (!skipping && !addLine(index, index->window + at, end - at, pos + at, &startsCapacity, &keysCapacity)) {
                freeJournalIndex(index);
                return 1;
            }
            // The line end just found may be that of an overlong line; its tail was dropped, and
            // records are taken again from the next line on.
            skipping = false;
        }
        if (pos + size == source->length) break;  // what follows the last CR LF was cut short
        // A full window without a line end holds part of an overlong line. Otherwise pos moves to
        // the first unfinished line, which is read again whole: if the last line end stops at
        // 65000, the next window begins there and repeats 536 bytes.
        if (at == 0) {
            skipping = true;
            at = size - 1;  // a CR at the end may begin the line's end
        }
        pos += at;
    }
    // Marks with equal hashes end up side by side. Without K records keys is still null and there
    // is nothing to sort.
    if (index->keyCount) qsort(index->keys, index->keyCount, sizeof *index->keys, byHash);
    return 0;
}

int journalRecordAt(JournalIndex* index, uint32_t i, JournalRecord* record) {
    if (i >= index->count) return 1;
    uint32_t start = index->starts[i], length = index->source->length;
    uint32_t size = length - start < JOURNAL_LINE_CAPACITY ? length - start : uint32_t{JOURNAL_LINE_CAPACITY};
    // The window is read to end just past this line, reaching back as far as it can:
    // the records are mostly read from the last to the first.
    if (start < index->windowStart || start + size > index->windowStart + index->windowLength) {
        // A line whose piece ends at offset 100000 is read with the bytes from 34464 on, so the
        // records before it are mostly in the window already.
        uint32_t end = start + size, from = end > JOURNAL_WINDOW ? end - JOURNAL_WINDOW : 0;
        // Emptied before the read, so that after a failed one the next call reads again instead of
        // using what the buffer then holds.
        index->windowLength = 0;
        if (index->source->read(index->source->context, from, index->window, end - from)) return 1;
        index->windowStart = from;
        index->windowLength = end - from;
    }
    const char* line = index->window + (start - index->windowStart);
    uint32_t end = lineEnd(line, 0, size);
    // The piece may reach into later records, so the line ends at its first CR LF; without one, or
    // when it no longer parses, the answer is 1.
    return end == size || !parseLine(line, end, record);
}

// Also clears up a half-built index when indexJournal fails. The index is empty afterwards, so
// freeing it twice does no harm.
void freeJournalIndex(JournalIndex* index) {
    free(index->starts);
    free(index->keys);
    free(index->window);
    *index = JournalIndex{};
}
