// The uninstaller's side of one-at-a-time: the lock of the product whose log it was
// given, taken before it touches anything and held until it ends.
#pragma once
#include "common/run_lock.h"

// Takes the lock of the Uninstall entry the log records, or, for a log that records
// none or is missing, of the entry whose UninstallString names it; no lock when nothing
// names one. While another setup or uninstaller holds it, the interactive uninstaller
// says so and waits for Retry. ExitDone, or ExitBusy when quiet or cancelled.
int lockProductOfLog(const char* logPath, int quiet, RunLock* lock);

// Says that another setup or uninstall is running (a box unless quiet); ExitBusy.
int reportBusy(int quiet);
