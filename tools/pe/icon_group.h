// An .ico file turned into the icon resources of a program: one RT_ICON per image and
// the RT_GROUP_ICON that lists them.
#pragma once
#include <stddef.h>
#include <string>
#include <vector>
#include "tools/pe/pe_resources.h"

// Replaces the program's first icon group (the one the shell shows for the file) and
// the icons only it uses by the images of ico. 0 on success; 1 with error set when ico
// is not an icon file or the program has no icon group.
int replaceIconGroup(const PeImage& program, std::vector<PeResource>* resources,
                     const unsigned char* ico, size_t size, std::string* error);
