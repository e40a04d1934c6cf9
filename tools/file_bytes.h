// Whole files in and out for the jov commands, with the system's reason on failure.
#pragma once
#include <stddef.h>
#include <string>
#include <vector>

// Reads the regular file at path. 0, or 1 with error "cannot read PATH: reason".
int readFileBytes(const std::string& path, std::vector<unsigned char>* bytes, std::string* error);

// Whether path can be opened for reading: 0, or 1 with error "cannot read PATH: reason",
// for commands whose readers say only that a file is not what they expected.
int checkReadable(const std::string& path, std::string* error);

// Writes bytes to path (replacing it). 0, or 1 with error "cannot write PATH: reason"
// and nothing left at path.
int writeFileBytes(const std::string& path, const unsigned char* bytes, size_t size, std::string* error);

// Renames from to path, or removes from. 0, or 1 with error set.
int moveIntoPlace(const std::string& from, const std::string& path, std::string* error);

// writeFileBytes into path + ".partial", then moveIntoPlace: a failed or interrupted
// write never leaves a half file at path.
int writeOutputFile(const std::string& path, const unsigned char* bytes, size_t size, std::string* error);

// Creates path + ".partial" for reading and writing, to be moved into place once it is
// complete. 0 with *fd set, or 1 with error "cannot write PATH.partial: reason".
int createPartialFile(const std::string& path, int* fd, std::string* error);

// A file without a name for work in progress in folder ("" for $TMPDIR or /tmp): it goes
// when *fd is closed, whatever ends the command. 0, or 1 with error set.
int createScratchFile(const std::string& folder, int* fd, std::string* error);
