// Runs another program with an argument vector (no shell), as jov runs osslsigncode.
#pragma once
#include <string>
#include <vector>

enum { PROGRAM_NOT_FOUND = -1 };

// Runs argv[0] (looked up in PATH) and waits. Its standard output and error are
// collected into output; its standard input is /dev/null. Answers its exit code,
// PROGRAM_NOT_FOUND when it could not be started, 128 + N when signal N ended it.
int runProgram(const std::vector<std::string>& argv, std::string* output);
