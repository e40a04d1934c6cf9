// An archive file mapped read-only for the archive subcommands, as the setup
// program maps its resource, with the entries' data read from the file as the setup reads
// it from its own: memory stays small however large the archive. A setup program is read
// too: the archive is then its payload resource (OSP 101).
#pragma once
#include <stddef.h>
#include <string>
#include <vector>
#include "payload/payload_reader.h"
#include "payload/payload_writer.h"

struct ArchiveFile {
    int fd;                      // the file, -1 once closed
    const unsigned char* bytes;  // the whole file; null for an empty file
    size_t size;
    const unsigned char* archiveBytes;  // the archive inside it
    uint32_t archiveSize;
    int isProgram;               // 1 for a setup program
    PayloadArchive archive;
};

// Maps path and opens it as file->archive. 0 on success; 1 after printing
// "jov COMMAND: ..." to stderr (unreadable, not an archive, bad layout).
int loadArchiveFile(const char* command, const char* path, ArchiveFile* file);
// The same for the file open for reading at fd, which file then owns (closed also on
// failure); label names it in messages.
int openArchiveDescriptor(const char* command, const char* label, int fd, ArchiveFile* file);
void closeArchiveFile(ArchiveFile* file);
// The text naming an ArchiveFault.
const char* archiveFaultText(int fault);

// writeArchive into the file open for writing at fd, with a progress line for command,
// on every processor; the file ends with the archive. 0, or 1 with error set.
int packEntries(const char* command, const std::vector<PackEntry>& entries, int fd, std::string* error,
                const PackOptions& options = plainPackOptions);
// Takes --format N, --compression NAME or --solid at argv[*i] into options, moving *i
// past its value: 1 when it was one of them, 0 when not, -1 (after naming the fault on stderr)
// when its value is wrong.
int takePackOption(const char* command, int argc, char** argv, int* i, PackOptions* options);
// Options as given on a command line: none of them yet.
const PackOptions noPackOptions = {0, -1, nullptr, 0, 0};
// The manifest's options with those given on the command line over them.
PackOptions overPackOptions(PackOptions manifest, const PackOptions& given);
