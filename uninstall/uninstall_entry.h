// Finding the machine's uninstall entry that names an install log: by the key name the
// log or the journal records, and only for logs that record none by a walk of the
// Uninstall key. Other programs add and remove entries at any moment; a walk that the
// key changed under starts over, so an entry is never missed for being moved in the list.
#pragma once
#include <stddef.h>
#include <windows.h>
#include "install/uninstall_entries.h"

enum { ENTRY_NAME_CAPACITY = 256 };

// An entry whose UninstallString names logPath: the one called recordedName ("" when
// nothing records one) if it names the log, otherwise the first the walk finds. With
// digestHex, an entry that names the log is LogTrusted only when its digest value is
// digestHex (another such entry that holds it is preferred), else LogChanged; without
// it, any entry that names the log is LogTrusted. LogNotRegistered when none names it.
// entryName holds the found entry's name (LogTrusted only), else "".
int findLogEntry(const char* logPath, const char* digestHex, const char* recordedName,
                 char (&entryName)[ENTRY_NAME_CAPACITY]);

