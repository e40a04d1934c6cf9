// Registry paths are texts whose first five characters name the root key ("HKLM\"),
// as the install log records them.
#pragma once

enum { ROOT_PREFIX_LENGTH = 5 };

// The root of a registry path by its prefix (case ignored), as an index 0 HKCR,
// 1 HKCU, 2 HKLM, 3 HKUS, 4 HKPD, 5 HKCC, 6 HKDD; -1 for no known root.
int registryRootIndex(const char* path);
