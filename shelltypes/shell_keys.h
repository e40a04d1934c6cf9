// Small registry steps shared by the file-type writers.
#pragma once
#include <windows.h>

enum { SHELL_TEXT_CAPACITY = 256 };

// Opens or creates subKey (may have several levels) below parent with read and write
// rights. 0 or 1.
int openOrCreateKey(HKEY parent, const char* subKey, HKEY* key);
// Sets the default value of subKey below parent (created when missing) to value.
int setSubKeyDefault(HKEY parent, const char* subKey, const char* value);
// The key's default value, cut to SHELL_TEXT_CAPACITY - 1; empty when it has none.
// 1 when it is longer than that.
int readDefaultValue(HKEY key, char (&value)[SHELL_TEXT_CAPACITY]);
// The verb key "shell\<verb>\command" below classKey with its command. verbFormat may
// hold one %s for the product name.
int setVerbCommand(HKEY classKey, const char* verbFormat, const char* command);
// Q(program) Q(%1) with an optional tail after a blank: "\"program\" \"%1\" tail".
int quotedCommand(char (&command)[SHELL_TEXT_CAPACITY], const char* program, const char* middle,
                  const char* tail);
// The extension's default value names className: 0 when it did already, 1 when it
// was set now, -1 on failure.
int pointExtensionAt(const char* extension, const char* className);
