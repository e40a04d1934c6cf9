/*
 * Turns the scrambled bytes of an install log back into records and refuses malformed ones, by two
 * routes. loadLogFile reads the file whole, then readLogRecords unscrambles a copy and
 * parseLogText splits it at CR LF into a growing array that freeLogRecords releases. findLogRecord
 * instead streams the file through a fixed buffer and keeps a single record. Both routes hand
 * their lines to parseRecord, so they agree on what a record is; only parseLogText also checks the
 * value and detail of the first record and the kinds of the three after it.
 */
#include "install/log_records.h"
#include "install/install_log.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char* const formatKind = "JovSetupInstallLog";

// Kinds whose shape is fixed: those listed with 1 always carry a detail, those with
// 0 never do. Values may contain "," themselves, so knowing the shape is what
// tells a detail from the end of a value.
const struct {
    // A kind missing here still parses: detailShape gives -1, and a detail is then split off only
    // if a separator is found.
    const char* kind;
    int hasDetail;
} knownKinds[] = {
    {"JovSetupInstallLog", 1}, {"Name", 0}, {"Version", 0}, {"Datestamp", 0},
    {"CD", 1}, {"WF", 1}, {"WL", 1}, {"CK", 1}, {"WU", 1}, {"WV", 1},
    {"FNF", 0}, {"FEF", 0}, {"FEU", 0}, {"FEV", 0},
};

// -1 unknown kind, else whether it carries a detail.
int detailShape(const char* kind) {
    for (const auto& k : knownKinds)
        if (!strcmp(kind, k.kind)) return k.hasDetail;
    return -1;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool copyPiece(char* dst, size_t capacity, const char* src, size_t n) {
    // Text that does not fit is refused, not cut: a shortened path would name something else. The
    // terminator needs a place too, so a 256-byte value holds at most 255 characters.
    if (n >= capacity) return false;
    memcpy(dst, src, n);
    dst[n] = '\0';
    return true;
}

// The last "," (comma between quotes) in body, or null.
const char* lastDetailSeparator(const char* body, size_t n) {
    // Searching from the right leaves earlier separators in the value: CD="a","b","1" gives the
    // value a","b and the detail 1. A body under three characters never enters the loop.
    for (size_t i = n; i >= 3; i--)
        if (body[i - 3] == '"' && body[i - 2] == ',' && body[i - 1] == '"') return body + i - 3;
    return nullptr;
}

// One line without its CR LF: kind="value" or kind="value","detail".
bool parseRecord(const char* line, size_t n, LogRecord* r) {
    // This also refuses a CR or LF standing alone inside a line.
    for (size_t i = 0; i < n; i++)
        if (static_cast<unsigned char>(line[i]) < 0x20) return false;
    size_t k = 0;
    while (k < n && isLetter(line[k])) k++;
    if (k == 0 || !copyPiece(r->kind, sizeof r->kind, line, k)) return false;
    // At least k + 3 characters means the opening and closing quotes are two different ones.
    // Name=" has n = 6 and k = 4 and is refused; otherwise bodyLength would wrap below zero.
    if (n < k + 3 || line[k] != '=' || line[k + 1] != '"' || line[n - 1] != '"') return false;
    const char* body = line + k + 2;     // after the opening quote
    size_t bodyLength = n - k - 3;       // before the closing quote
    int shape = detailShape(r->kind);
    // Shape 0 skips the search, so Name="a","b" keeps a","b as its whole value.
    const char* separator = shape != 0 ? lastDetailSeparator(body, bodyLength) : nullptr;
    if (shape == 1 && !separator) return false;
    r->hasDetail = separator != nullptr;
    r->detail[0] = '\0';
    size_t valueLength = separator ? static_cast<size_t>(separator - body) : bodyLength;
    if (!copyPiece(r->value, sizeof r->value, body, valueLength)) return false;
    if (separator) {
        const char* detail = separator + 3;
        size_t detailLength = static_cast<size_t>(body + bodyLength - detail);
        if (!copyPiece(r->detail, sizeof r->detail, detail, detailLength)) return false;
    }
    return true;
}

bool isHeaderRecord(const LogRecord& r, const char* kind) {
    return !strcmp(r.kind, kind) && !r.hasDetail;
}

bool addParsed(LogRecords* out, const LogRecord& r) {
    if (out->count == out->capacity) {
        // LOG_FILE_LIMIT bounds the doubling: the shortest record, such as a="", takes 6 bytes
        // with its CR LF, so there are fewer than 2.8 million records and the capacity stops at
        // 4194304, whose size in bytes still fits 32 bits.
        uint32_t grown = out->capacity ? out->capacity * 2 : 64;
        void* bigger = realloc(out->records, grown * sizeof(LogRecord));
        // After a failed realloc the old block still belongs to out, and fail releases it.
        if (!bigger) return false;
        out->records = static_cast<LogRecord*>(bigger);
        out->capacity = grown;
    }
    out->records[out->count++] = r;
    return true;
}

// Drops the records parsed so far, so that a caller never gets part of a log.
int fail(LogRecords* out, uint32_t* badLine, int result, uint32_t line) {
    freeLogRecords(out);
    if (badLine) *badLine = line;
    return result;
}

}  // namespace

int parseLogText(const char* text, size_t length, LogRecords* out, uint32_t* badLine) {
    *out = LogRecords{};
    if (badLine) *badLine = 0;
    if (length > LOG_FILE_LIMIT) return fail(out, badLine, LogTooLarge, 0);
    size_t pos = 0;
    uint32_t line = 0;
    while (pos < length) {
        line++;
        size_t end = pos;
        while (end + 1 < length && !(text[end] == '\r' && text[end + 1] == '\n')) end++;
        bool complete = end + 1 < length;
        LogRecord r;
        bool parsed = complete && parseRecord(text + pos, end - pos, &r);
        // r is filled only when parsed is true, so that test comes first. A first line without its
        // CR LF ends here too, as LogNotALog rather than LogCutShort.
        if (line == 1 && (!parsed || strcmp(r.kind, formatKind) || strcmp(r.value, "1") ||
                          strcmp(r.detail, "0")))
            return fail(out, badLine, LogNotALog, line);
        // Tested before parsed, which is false for an incomplete line as well.
        if (!complete) return fail(out, badLine, LogCutShort, line);
        if (!parsed) return fail(out, badLine, line <= LOG_HEADER_RECORDS ? LogBadHeader : LogBadRecord, line);
        if (!addParsed(out, r)) return fail(out, badLine, LogNoMemory, line);
        pos = end + 2;
    }
    if (out->count == 0) return fail(out, badLine, LogNotALog, 0);
    static const char* const headerKinds[] = {"Name", "Version", "Datestamp"};
    for (uint32_t i = 1; i < LOG_HEADER_RECORDS; i++)
        if (i >= out->count || !isHeaderRecord(out->records[i], headerKinds[i - 1]))
            return fail(out, badLine, LogBadHeader, i < out->count ? i + 1 : 0);
    return LogReadOk;
}

int readLogRecords(const unsigned char* bytes, size_t length, LogRecords* out, uint32_t* badLine) {
    *out = LogRecords{};
    if (badLine) *badLine = 0;
    if (length > LOG_FILE_LIMIT) return LogTooLarge;
    // malloc(0) may return null, which would pass for a lack of memory. Working on a copy leaves
    // the caller's bytes scrambled, as the file holds them.
    unsigned char* copy = static_cast<unsigned char*>(malloc(length ? length : 1));
    if (!copy) return LogNoMemory;
    memcpy(copy, bytes, length);
    unscrambleLogBytes(copy, length);
    int result = parseLogText(reinterpret_cast<const char*>(copy), length, out, badLine);
    free(copy);
    return result;
}

int readLogFile(const char* path, unsigned char** bytes, size_t* length) {
    *bytes = nullptr;
    *length = 0;
    FILE* f = fopen(path, "rb");
    if (!f) return LogUnreadable;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    int result = size < 0 || fseek(f, 0, SEEK_SET) != 0 ? LogUnreadable
                 : size > LOG_FILE_LIMIT                 ? LogTooLarge
                                                         : LogReadOk;
    if (result == LogReadOk) {
        *bytes = static_cast<unsigned char*>(malloc(size ? static_cast<size_t>(size) : 1));
        if (!*bytes) result = LogNoMemory;
        else if (fread(*bytes, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size))
            result = LogUnreadable;
    }
    fclose(f);
    if (result != LogReadOk) {
        free(*bytes);
        *bytes = nullptr;
    } else {
        *length = static_cast<size_t>(size);
    }
    return result;
}

int readLogFileDigest(const char* path, unsigned char** bytes, size_t* length, char (&hex)[SHA256_HEX_CAPACITY]) {
    hex[0] = '\0';
    int result = readLogFile(path, bytes, length);
    // Hashes the bytes still scrambled, from the very buffer the caller receives, so a later
    // change of the file cannot part the digest from what is parsed.
    if (result == LogReadOk) sha256HexOf(*bytes, *length, hex);
    return result;
}

int loadLogFile(const char* path, LogRecords* out, uint32_t* badLine) {
    *out = LogRecords{};
    if (badLine) *badLine = 0;
    unsigned char* bytes;
    size_t length;
    int result = readLogFile(path, &bytes, &length);
    if (result == LogReadOk) result = readLogRecords(bytes, length, out, badLine);
    // bytes is null after a failed read, which free accepts.
    free(bytes);
    return result;
}

// Each line overwrites *record, so it holds a match only when LogReadOk is returned.
int findLogRecord(const char* path, bool (*found)(const LogRecord& record), LogRecord* record) {
    FILE* f = fopen(path, "rb");
    if (!f) return LogUnreadable;
    // A record's line is far shorter than a piece; what is left of one continues it.
    char piece[8192];
    size_t kept = 0, offset = 0, got;
    int result = -1;  // still looking
    uint32_t line = 0;
    while (result < 0 && (got = fread(piece + kept, 1, sizeof piece - kept, f)) > 0) {
        // Only the new bytes are unscrambled, since the kept ones already were; offset counts the
        // file's bytes read before them.
        unscrambleLogPiece(reinterpret_cast<unsigned char*>(piece + kept), got, offset);
        offset += got;
        size_t length = kept + got, at = 0;
        for (const char* end; result < 0 && (end = static_cast<const char*>(memchr(piece + at, '\n', length - at)));
             at = static_cast<size_t>(end - piece) + 1) {
            size_t n = static_cast<size_t>(end - piece) - at;
            bool parsed = n > 0 && piece[at + n - 1] == '\r' && parseRecord(piece + at, n - 1, record);
            // Once accepted, the first record is offered to found like those after it.
            if (++line == 1 && (!parsed || strcmp(record->kind, formatKind)))
                result = LogNotALog;
            else if (!parsed)
                result = LogBadRecord;
            else if (found(*record))
                result = LogReadOk;
        }
        // A full buffer without a line end would leave fread no room, and its 0 would look like
        // the end of the file.
        if (result < 0 && at == 0 && length == sizeof piece) result = LogBadRecord;  // longer than any record
        // The unfinished line moves to the front for the next read to continue: with the last line
        // end at index 8099 of 8192 bytes, 92 are kept and up to 8100 more follow.
        kept = length - at;
        memmove(piece, piece + at, kept);
    }
    // fread gives 0 both at the end and on an error; an error outranks the result reached so far.
    if (ferror(f)) result = LogUnreadable;
    fclose(f);
    if (result >= 0) return result;
    // What is still kept follows the last line end, so it is an unfinished record.
    return line == 0 ? LogNotALog : kept ? LogCutShort : LogNoSuchRecord;
}

void freeLogRecords(LogRecords* records) {
    free(records->records);
    *records = LogRecords{};
}

const char* logReadProblem(int result) {
    switch (result) {
    case LogReadOk: return "no problem";
    case LogNotALog: return "it is not an install log of this setup program";
    case LogBadHeader: return "its header is damaged";
    case LogBadRecord: return "it holds a damaged record";
    case LogCutShort: return "it is cut short";
    case LogTooLarge: return "it is far too large to be an install log";
    case LogUnreadable: return "it cannot be read";
    case LogNoSuchRecord: return "it does not record what was looked for";
    default: return "there is not enough memory to read it";
    }
}
