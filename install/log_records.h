// Reading an install log back: unscrambling a ".jsi" file and splitting its text into
// records (kind, value, optional detail), with the four header records checked.
// Shared by the uninstaller and the host tool; free of Windows.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "common/sha256.h"

enum {
    LOG_KIND_CAPACITY = 24,
    LOG_VALUE_CAPACITY = 256,
    LOG_DETAIL_CAPACITY = 8,
    LOG_HEADER_RECORDS = 4,                 // format, Name, Version, Datestamp
    LOG_FILE_LIMIT = 16 * 1024 * 1024,      // larger files are refused unread
};

struct LogRecord {
    char kind[LOG_KIND_CAPACITY];
    char value[LOG_VALUE_CAPACITY];
    char detail[LOG_DETAIL_CAPACITY];
    int hasDetail;
};

// Every record of a log in file order, the header included (records[0..3]).
struct LogRecords {
    LogRecord* records;
    uint32_t count;
    uint32_t capacity;
};

enum LogReadResult {
    LogReadOk = 0,
    LogNotALog,      // empty, or the first record is not this setup's log header
    LogBadHeader,    // Name, Version or Datestamp missing or malformed
    LogBadRecord,    // a line that is not a well-formed record
    LogCutShort,     // the text ends inside a record
    LogTooLarge,
    LogUnreadable,   // the file cannot be opened or read
    LogNoMemory,
    LogNoSuchRecord, // findLogRecord: every record was read, none was the one looked for
};

// Parses unscrambled text. On success out holds the records; on failure out is empty
// and *badLine (when given) is the 1-based line at fault, 0 when none applies.
int parseLogText(const char* text, size_t length, LogRecords* out, uint32_t* badLine);
// Unscrambles a copy of the file's bytes, then parses them.
int readLogRecords(const unsigned char* bytes, size_t length, LogRecords* out, uint32_t* badLine);
// Reads the file at path whole into *bytes (free it with free()): LogReadOk,
// LogUnreadable, LogTooLarge or LogNoMemory.
int readLogFile(const char* path, unsigned char** bytes, size_t* length);
// As readLogFile, and the SHA-256 hex of the bytes read: what an Uninstall entry's
// digest vouches for. hex is empty unless the read succeeded.
int readLogFileDigest(const char* path, unsigned char** bytes, size_t* length, char (&hex)[SHA256_HEX_CAPACITY]);
// Reads the file at path whole, then as readLogRecords.
int loadLogFile(const char* path, LogRecords* out, uint32_t* badLine);
void freeLogRecords(LogRecords* records);
// Reads the file at path a piece at a time, one record after another from the first,
// and stops at the first record that found answers true for, copied into *record:
// for a reader that needs one record and no memory for the others. LogReadOk when one
// was found; LogNoSuchRecord when none was; LogNotALog when the file does not begin with
// a log's header; LogBadRecord or LogCutShort at a line before it that is no record;
// LogUnreadable.
int findLogRecord(const char* path, bool (*found)(const LogRecord& record), LogRecord* record);

// A short text saying why a log was refused, e.g. "it is not an install log".
const char* logReadProblem(int result);

// The header values of a parsed log.
inline const char* logProductName(const LogRecords& log) { return log.records[1].value; }
inline const char* logVersionText(const LogRecords& log) { return log.records[2].value; }
