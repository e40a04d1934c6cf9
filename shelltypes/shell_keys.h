// Small registry steps shared by the file-type writers. Keys are named by paths with
// the root prefix ("HKCR\.jov") and written through the engine's logging operations,
// so that the install log records what they add and the run journal can undo it.
#pragma once
#include <windows.h>

enum { SHELL_TEXT_CAPACITY = 256 };

// "HKCR\" + subKey (which may have several levels) into path. 0, or 1 when too long.
int classKeyPath(char (&path)[SHELL_TEXT_CAPACITY], const char* subKey);
// path + "\" + subKey. 0, or 1 when too long.
int subKeyPath(char (&path)[SHELL_TEXT_CAPACITY], const char* keyPath, const char* subKey);
// Creates the key at keyPath (every missing level) and sets its default value. 0 or 1.
int setKeyDefault(const char* keyPath, const char* value);
// The default value of the key at keyPath, cut to SHELL_TEXT_CAPACITY - 1; empty when
// the key or its value is missing. 1 when it is longer than that or cannot be read.
int readDefaultValue(const char* keyPath, char (&value)[SHELL_TEXT_CAPACITY]);
// The verb key "<classPath>\shell\<verb>", verbFormat's %s the product name. 0 or 1.
int verbKeyPath(char (&path)[SHELL_TEXT_CAPACITY], const char* classPath, const char* verbFormat);
// The keys of the audio verbs, for declareWriterTypeKeys.
void declareAudioVerbKeys();
// The verb key "shell\<verb>\command" below the class at classPath with its command.
// verbFormat may hold one %s for the product name.
int setVerbCommand(const char* classPath, const char* verbFormat, const char* command);
// Q(program) Q(%1) with an optional tail after a blank: "\"program\" \"%1\" tail".
int quotedCommand(char (&command)[SHELL_TEXT_CAPACITY], const char* program, const char* middle,
                  const char* tail);
// The extension's default value names className: 0 when it did already, 1 when it
// was set now, -1 on failure.
int pointExtensionAt(const char* extension, const char* className);
// removeOldProductVerbs on the class at classPath.
void removeOldVerbsOf(const char* classPath, const char* verbBase);
