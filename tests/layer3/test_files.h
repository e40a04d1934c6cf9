// Files, folders and commands for the tests that run peers (mpg123, lame, sox).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/layer3/raw_files.h"

// mpg123's float output (full scale 1.0 = 32768) for an MP3 file, empty on failure.
std::vector<float> peerFloats(const std::string& mp3, const std::string& dir);
// Runs a shell command; 0 on success.
int runCommand(const std::string& command);
bool haveProgram(const char* name);
std::string makeTempDir();
