// A manifest's `tree STAGE Folder = source/dir [exclude PATTERN...]` line: every file
// below a source folder, its subfolders' included, in one fixed order whatever order
// the file system lists them in.
#pragma once
#include <string>
#include <vector>

// The files below root as paths relative to it ("sub/name.txt"), sorted by their
// bytes. A pattern without "/" leaves out every file or folder of that name
// ("*.pdb", ".git"); one with "/" leaves out the path below root it matches
// ("docs/draft*"). 0 on success; 1 with fault set when a folder cannot be read, a
// link leads to a folder, or nothing is left.
int listTree(const std::string& root, const std::vector<std::string>& excludes, std::vector<std::string>* files,
             std::string* fault);
