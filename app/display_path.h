// The display form of a folder path in the browser and on the locations page:
// "C:\Program Files\Demo" or, below the Start menu, "Start->Programs->Group->Tools".
#pragma once
#include <stddef.h>

// Writes prefix, then the components of path after root joined by separator.
// The root is taken to be the leading part of the path. Cut to the capacity.
void displayPath(const char* prefix, char* out, size_t capacity, const char* root,
                 const char* separator, const char* path);
