// Registry keys and values named by text paths with a five-character root prefix
// ("HKLM\Software\..."), recorded in the install log and, before they are made, in
// the run journal.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "install/registry_root_key.h"

// Opens or creates every level of path; with a defaultValue, sets the key's default
// value (kept with KeepExisting when one exists). 0 or 1.
int createKeyPath(const char* path, const char* defaultValue, uint32_t flags);

// valuePath = key path + "\" + value name. Creates the key path, then sets the named
// string value (kept with KeepExisting when it exists). 0 or 1.
int setKeyValue(const char* valuePath, const char* value, uint32_t flags);

// The same for a number value (REG_DWORD).
int setKeyNumber(const char* valuePath, uint32_t value, uint32_t flags);

// The same for a value of any type: size bytes of data (a string with its NUL, or
// none at all for an empty one stored with length 0).
int setKeyData(const char* valuePath, uint32_t type, const void* data, uint32_t size, uint32_t flags);
