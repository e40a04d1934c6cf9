// A manifest packed for the commands that read it (pack, check, make-setup): into a file,
// never whole in memory, then opened and checked as the setup would read it.
#pragma once
#include <vector>
#include "payload/payload_writer.h"
#include "tools/archive_file.h"

// Packs entries, loaded from manifest with their lines, in the form options name into
// the file open for reading and writing at fd and opens the result as file, which then owns fd (closed also on
// failure). When script is not -1, checks it for that product script (with checkPayload's
// flags) and prints the findings. 0, or 1 after printing "jov COMMAND: ..." or the findings that refuse it.
int packAndCheck(const char* command, const char* manifest, const std::vector<PackEntry>& entries,
                 const std::vector<int>& lines, const PackOptions& options, int fd, int script, ArchiveFile* file,
                 unsigned checkFlags = 0);
