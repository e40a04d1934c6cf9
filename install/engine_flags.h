// The flag word that accompanies every engine operation writing to disk or registry.
#pragma once
#include <stdint.h>

enum EngineFlags : uint32_t {
    NoLog = 0x10000,              // add no record to the install log
    ForceOverwrite = 0x20000,     // replace a file even when it is newer than the entry
    KeepExisting = 0x40000,       // leave an existing file, default value or value alone
    KeepNewerSilently = 0x80000,  // keep a newer file on disk without asking
};
