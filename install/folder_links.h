// Folder links (junctions, symbolic links) below a folder the setup writes into would
// take the file somewhere else than the name says, and the log would name the wrong
// place.
#pragma once
#include <stddef.h>

// true when path, or a folder on its way after its first baseLength characters (the
// folder written into), is a link.
bool crossesFolderLink(const char* path, size_t baseLength);
