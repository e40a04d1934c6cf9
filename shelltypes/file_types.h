// The product's file types and shell verbs under HKEY_CLASSES_ROOT, written through
// the engine's logging operations: the install log records every key and value they
// add, so the uninstaller removes them again. Each writer gives 0, or 1 at the first
// registry call that failed; with reregister 0 a type already registered is left alone.
#pragma once
#include <windows.h>
#include <stdint.h>

int registerAlbumType(uint32_t reregister);
int registerAlbumPlayVerb(uint32_t reregister);
int registerTemplateType(uint32_t reregister);
int registerLibraryType(uint32_t reregister);
int registerItemListType(uint32_t reregister);
int registerFileListType(uint32_t reregister);
int registerScheduleType(uint32_t reregister);

// The convert verb for ".wav" and ".mp3", through "JovMediaShellEx" or the class the
// extension already names (which also gains "Play with <product>"). 0 or 1.
int registerAudioVerbs();

// Names to the run journal every key below HKEY_CLASSES_ROOT that the writers above
// write, the classes ".wav" and ".mp3" name now among them. Call at start-up.
void declareWriterTypeKeys();

// Deletes the verbs that older products of the maker left on classKey, for the verb
// base "Play" or "Open". Deletion errors are ignored.
void removeOldProductVerbs(HKEY classKey, const char* verbBase);

// A file type a product declares: the extension names className, whose default value
// is the description, with its DefaultIcon. 0 or 1.
int registerDeclaredType(const char* extension, const char* className, const char* description,
                         const char* icon);
// The verb "shell\<verb>\command" of className with its command. 0 or 1.
int registerDeclaredVerb(const char* className, const char* verb, const char* command);

// Writes value as four little-endian bytes (REG_BINARY) named valueName under
// HKEY_LOCAL_MACHINE\Software\<company>\<product>, recorded in the log. 0 or 1.
int setProductValue(uint32_t value, const char* company, const char* product, const char* valueName);
