// The packer's manifest: one entry per line, in archive order.
//   # comment
//   property STAGE ?Name = value          (value may be empty)
//   file     STAGE Folder\Name.ext = source/path   (deflated when smaller)
//   stored   STAGE Folder\Name.ext = source/path   (always stored)
//   tree     STAGE Folder = source/dir [exclude PATTERN...]   (a file entry per file below)
//   folder   STAGE Folder\Sub
//   link     STAGE ^PROG\Group\Shortcut = Program.exe /args   (or ^DESK\...)
//   link     STAGE ^DESK\Shortcut = "Sub Folder\Program.exe" /args   (a target with blanks)
//   format   2                       (the archive's form: 1, the default, or 2)
//   compression lzma                  (deflate, the default, or lzma with format 2)
//   solid                             (with lzma: one solid block per copy stage)
// The text is UTF-8 (payload/manifest_text.h); source paths are relative to the
// manifest's folder, with either slash; a file keeps its modification time as its
// fileTime. Sources are read only when the entries are packed, so memory stays small
// whatever their size.
#pragma once
#include <string>
#include <vector>
#include "payload/payload_writer.h"

// Makes the file at path entry's source, with its size and fileTime, a time after a
// valid SOURCE_DATE_EPOCH (seconds since 1970) taken as that time; its content is read
// as it is packed. 0 on success; 1 with errno set when it cannot be read or is not a
// regular file.
int setPackSource(const std::string& path, PackEntry* entry);

// Sets the pack option named key ("format", "compression", or "solid" with an empty
// value) to value; answers what is wrong with them, or null.
const char* setPackOption(const std::string& key, const std::string& value, PackOptions* options);

// Reads the manifest and finds the files it names. 0 on success; 1 with error set to
// "MANIFEST:LINE: what is wrong" (or the manifest's own read failure). lines, when
// given, receives each entry's line number; options, when given, the manifest's
// format and compression lines over what it held.
int loadManifest(const std::string& path, std::vector<PackEntry>* entries, std::string* error,
                 std::vector<int>* lines = nullptr, PackOptions* options = nullptr);

