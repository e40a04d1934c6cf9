// A setup over an earlier installation of the same product. The earlier log says what
// that installation made; it lies in a folder others may write, so it is read only
// when its bytes are those whose digest the product's Uninstall entry holds; what this run
// does not make again goes (files and shortcuts set aside through the run journal,
// folders once empty), and what still belongs to the product afterwards is carried
// into the new log, so that the uninstaller removes exactly what is there. Free of
// Windows: the setup acts on the fates decided here.
#pragma once
#include <stdint.h>
#include "install/install_log.h"
#include "install/log_records.h"

enum {
    EARLIER_TEXT_CAPACITY = 256,
    EARLIER_SHELL_FOLDERS = 4,  // Start menu and desktop, the user's and all users'
};

// The earlier log at logPath when it is one of productName whose SHA-256 is
// vouchedDigest (hex, from the Uninstall entry; empty when there is none). 0 with its
// records in out (free them with freeLogRecords), or 1 when there is no such log.
int loadEarlierLog(const char* logPath, const char* productName, const char* vouchedDigest, LogRecords* out);

// The log an uninstall command names: its last quoted part. 0, or 1 when it has none
// or it does not fit.
int uninstallCommandLog(const char* command, char (&log)[EARLIER_TEXT_CAPACITY]);

// 1 when an uninstall command runs program: its first part, quoted or up to the first
// blank, names it (ASCII case ignored).
int uninstallCommandRuns(const char* command, const char* program);

// Below 0, 0 or above 0 as the dotted version a is older than, the same as or newer
// than b. Parts are compared as decimal numbers; a missing part counts as 0, and a
// part that is not a number ends the comparison there.
int compareVersions(const char* a, const char* b);

// Where the earlier installation was, as the setup found it.
struct EarlierPlaces {
    const char* folder;                               // its installation folder
    const char* shellFolders[EARLIER_SHELL_FOLDERS];  // null or empty when unknown
    bool sameFolder;                                  // this run installs into it too
};

enum EarlierFate {
    EarlierIgnored,     // not the product's own, or made again by this run
    EarlierCarried,     // stays the product's: into the new log as it stands
    EarlierFileGoes,    // a file or shortcut this run does not make again
    EarlierFolderGoes,  // a folder the earlier run created that this run does not use
};

// The values of this run's records, sorted for ourRecordsHold.
struct OurRecords {
    const char** values;
    uint32_t count;
};
// Collects and sorts the values of records (pointers into records). 0, or 1 when
// memory ran out.
int collectOurRecords(const LogRecords& records, OurRecords* out);
void freeOurRecords(OurRecords* ours);
bool ourRecordsHold(const OurRecords& ours, const char* value);

// The fate of record r of the earlier log. Files go only from below the earlier
// folder, shortcuts (.lnk) and folders only from there or below a shell folder; keys
// and values it created are carried. Folders of another installation folder are never
// carried: the new log's first folder must be this run's installation folder.
int earlierFate(const LogRecord& r, const EarlierPlaces& places, const OurRecords& ours);

// Inserts carried (records as text) into log right after its header records. 0, or 1
// when memory ran out or log has no header, log then as it was.
int insertAfterHeader(InstallLog* log, const InstallLog& carried);
