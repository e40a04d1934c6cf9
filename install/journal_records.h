// The run journal's text: one line per thing an installation run is about to make,
// written before it is made, so that a run that was killed can be undone by the
// next one. Free of Windows: the setup and the uninstaller write and read it, the
// host tests check it.
//
// A line is a letter, then its fields, each after a TAB, then CR LF:
//   D folder            a folder is about to be created
//   F file              a file that did not exist is about to be written in place
//   T file              a temporary file is about to be created
//   A target aside      target is about to be renamed (or copied) to aside
//   W target            target's old content is safe in its aside copy; the target
//                       is about to receive its new content (right after its A)
//   K key               a registry key ("HKLM\...") is about to be created
//   V key name old      a value of key is about to be set; old is "-" when it did
//                       not exist, else its type in decimal, ":" and its bytes in hex
// A last line without its CR LF was cut short by the kill: what it names was not
// made, and the line is ignored.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    JOURNAL_PATH_CAPACITY = 256,
    JOURNAL_OLD_DATA_LIMIT = 2048,   // bytes of an overwritten value the journal keeps
    JOURNAL_OLD_CAPACITY = 16 + 2 * JOURNAL_OLD_DATA_LIMIT,
    JOURNAL_LINE_CAPACITY = 3 * JOURNAL_PATH_CAPACITY + JOURNAL_OLD_CAPACITY + 8,
};

// The journal's file: "<windowsFolder>\JovSetup <key>.jsj", named after the product's
// Uninstall key. Only administrators can write the Windows folder, so no user can plant
// a journal there, while the installation folder may be open to others. 0, or 1 when
// the key name is no plain file name or the path does not fit.
int runJournalPath(char (&path)[JOURNAL_PATH_CAPACITY], const char* windowsFolder, const char* uninstallKeyName);

struct JournalRecord {
    char kind;                              // 'D', 'F', 'T', 'A', 'W', 'K' or 'V'
    char first[JOURNAL_PATH_CAPACITY];      // the path, key or target
    char second[JOURNAL_PATH_CAPACITY];     // A: the aside file; V: the value name
    char old[JOURNAL_OLD_CAPACITY];         // V: the old value as described above
};

// The line of a record into line (with CR LF). 0, or 1 when a field holds a control
// character or the kind is unknown, leaving line empty.
int formatJournalLine(char (&line)[JOURNAL_LINE_CAPACITY], char kind, const char* first,
                      const char* second, const char* old);

// The text "-" or "type:hex" of an old value; 1 when size exceeds JOURNAL_OLD_DATA_LIMIT.
int formatOldValue(char (&old)[JOURNAL_OLD_CAPACITY], bool existed, uint32_t type,
                   const unsigned char* data, uint32_t size);
// Back from that text: existed, type and the bytes (data holds JOURNAL_OLD_DATA_LIMIT).
// 0, or 1 when the text is malformed.
int parseOldValue(const char* old, bool* existed, uint32_t* type, unsigned char* data, uint32_t* size);

// Where a journal's text comes from: read copies the bytes [offset, offset + size) of
// it into buffer (0, or 1 when they cannot be read). A journal is read a piece at a
// time, so that its size costs no memory: a record takes some 4.6 KB, and a run of
// 10,000 files writes some 30,000 of them.
struct JournalSource {
    int (*read)(void* context, uint32_t offset, char* buffer, uint32_t size);
    void* context;
    uint32_t length;
};
// A source over text in memory (which must outlive it).
JournalSource journalTextSource(const char* text, size_t length);

// A K record, found again by the hash of its key (ASCII case ignored).
uint32_t journalKeyHash(const char* key, size_t length);
struct JournalKeyMark {
    uint32_t hash;
    uint32_t record;
};

// Where each well-formed record of a journal begins, for reading them back in any
// order, and its K records by key: some 4 bytes per record and 8 per key.
struct JournalIndex {
    const JournalSource* source;
    uint32_t* starts;
    uint32_t count;
    JournalKeyMark* keys;  // sorted by hash
    uint32_t keyCount;
    char* window;          // the piece of text read last
    uint32_t windowStart, windowLength;
};

// Reads source through once, from the first byte to the last. Lines that are not
// records are skipped (they name nothing that can be undone), and so is a last line
// without its CR LF. 0, or 1 when memory ran out or the text could not be read.
int indexJournal(const JournalSource* source, JournalIndex* index);
// Record i (0 to count - 1) into record. 0, or 1 when it can no longer be read.
int journalRecordAt(JournalIndex* index, uint32_t i, JournalRecord* record);
void freeJournalIndex(JournalIndex* index);

// One record after another from text in memory, for a reader that needs them in their
// order: the next record of text from *pos on, *pos then past its line. 0, or 1 when
// none is left.
int nextJournalRecord(const char* text, size_t length, size_t* pos, JournalRecord* record);
