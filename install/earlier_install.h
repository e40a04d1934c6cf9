// A reinstall over an earlier installation of the same product: what the earlier one
// created (its folders, keys and values, and its shortcuts) still belongs to the product, while this
// run finds it existing and records it so. Carried into the new log, those records let
// the uninstaller remove everything the product ever added. Free of Windows.
#pragma once
#include "install/install_log.h"

// Adds to log the creating records of the earlier log at logPath when that log is one
// of productName. Nothing when there is none or it cannot be read.
void carryEarlierCreations(InstallLog* log, const char* logPath, const char* productName);
