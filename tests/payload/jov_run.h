// Runs the host tool as a release engineer does, for the tests of its commands.
#pragma once
#include <string>

struct JovRun {
    int status;
    std::string output;  // stdout and stderr together
};

// jov with the arguments (a shell command line), its exit status and output.
JovRun jov(const std::string& arguments);
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
