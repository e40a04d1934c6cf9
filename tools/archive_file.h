// An archive file mapped read-only for the archive subcommands, as the setup
// program maps its resource. A setup program is read too: the archive is then its
// payload resource (OSP 101).
#pragma once
#include <stddef.h>
#include <string>
#include <vector>
#include "payload/payload_reader.h"
#include "payload/payload_writer.h"

struct ArchiveFile {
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
void closeArchiveFile(ArchiveFile* file);
// The text naming an ArchiveFault.
const char* archiveFaultText(int fault);

// buildArchive with a progress line for command on a terminal.
int packEntries(const char* command, const std::vector<PackEntry>& entries, std::vector<unsigned char>* archive,
                std::string* error, const PackOptions& options = plainPackOptions);
// Takes --format N or --compression NAME at argv[*i] into options, moving *i past its
// value: 1 when it was one of them, 0 when not, -1 (after naming the fault on stderr)
// when its value is wrong.
int takePackOption(const char* command, int argc, char** argv, int* i, PackOptions* options);
// Options as given on a command line: none of them yet.
const PackOptions noPackOptions = {0, -1, nullptr};
// The manifest's options with those given on the command line over them.
PackOptions overPackOptions(PackOptions manifest, const PackOptions& given);
