// The packer's manifest: one entry per line, in archive order.
//   # comment
//   property STAGE ?Name = value          (value may be empty)
//   file     STAGE Folder\Name.ext = source/path   (deflated when smaller)
//   stored   STAGE Folder\Name.ext = source/path   (always stored)
//   folder   STAGE Folder\Sub
//   link     STAGE ^PROG\Group\Shortcut = Program.exe /args   (or ^DESK\...)
//   link     STAGE ^DESK\Shortcut = "Sub Folder\Program.exe" /args   (a target with blanks)
// Source paths are relative to the manifest's folder; a file keeps its
// modification time as its fileTime.
#pragma once
#include <string>
#include <vector>
#include "payload/payload_writer.h"

// Reads the file at path into entry's content and fileTime. 0 on success; 1 with errno
// set when it cannot be read or is not a regular file.
int readPackSource(const std::string& path, PackEntry* entry);

// Reads the manifest and the files it names. 0 on success; 1 with error set to
// "MANIFEST:LINE: what is wrong" (or the manifest's own read failure). lines, when
// given, receives each entry's line number.
int loadManifest(const std::string& path, std::vector<PackEntry>* entries, std::string* error,
                 std::vector<int>* lines = nullptr);

