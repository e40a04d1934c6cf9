// A reinstall over an earlier installation of the same product: what the earlier one
// created (its folders, keys and values, and its shortcuts) still belongs to the product, while this
// run finds it existing and records it so. Carried into the new log, those records let
// the uninstaller remove everything the product ever added. The earlier log lies in a
// folder others may write, so it is read only when its bytes are those whose digest
// the product's Uninstall entry holds. Free of Windows.
#pragma once
#include "install/install_log.h"
#include "install/log_records.h"

// The earlier log at logPath when it is one of productName whose SHA-256 is
// vouchedDigest (hex, from the Uninstall entry; empty when there is none). 0 with its
// records in out (free them with freeLogRecords), or 1 when there is no such log.
int loadEarlierLog(const char* logPath, const char* productName, const char* vouchedDigest, LogRecords* out);

// Adds to log the creating records of earlier.
void carryEarlierCreations(InstallLog* log, const LogRecords& earlier);
