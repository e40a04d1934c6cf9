// Copying the files of the archive onto the disk, with the newer-file policy.
#pragma once
#include <windows.h>
#include <stdint.h>

// Writes entry index below targetFolder (null: installFolder). Gives the bytes written
// (unpackedSize), 0 when the file on disk was kept, -1 on failure; the file on disk is
// then unchanged. parent owns the newer-file question.
int32_t extractEntry(HWND parent, int32_t index, const char* targetFolder, uint32_t flags);

// 1 when the file at path holds exactly the bytes of entry index (size and CRC-32).
int holdsEntryBytes(const char* path, int32_t index);

// The flags of a copy stage from its "?Mode" value (null when the stage has none).
uint32_t copyModeFlags(const char* mode);

// Creates the installation folder and the folder stage, then extracts every copy stage.
// -3 done, -4 aborted, -5 failed.
int32_t runCopyStages();
// After a failed runCopyStages: true when it failed on a content whose CRC the check
// had left to it and that did not decode to that CRC (a corrupt setup file).
bool copyMetCorruptContent();
