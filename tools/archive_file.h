// Loading an archive file for the archive subcommands.
#pragma once
#include <vector>
#include "payload/payload_reader.h"

// Reads path whole into bytes and opens it as archive. 0 on success; 1 after
// printing "jov COMMAND: ..." to stderr (unreadable, not an archive, bad layout).
int loadArchiveFile(const char* command, const char* path, std::vector<unsigned char>* bytes,
                    PayloadArchive* archive);
// The text naming an ArchiveFault.
const char* archiveFaultText(int fault);
