// Folder links (junctions, symbolic links) on the way to a path would take a file
// somewhere else than its name says: the setup would write, and the uninstaller
// delete, in a place the log does not name.
#pragma once
#include <stddef.h>

// true when path, or a folder on its way after its first start characters, is a
// link; true too when path is longer than any path the setup or the uninstaller holds.
bool crossesFolderLink(const char* path, size_t start);
