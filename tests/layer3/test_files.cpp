/*
 * Gives the tests their shell commands, program lookup, temporary folders and mpg123's decoded
 * floats, with a command's failure of whatever kind reduced to 1.
 */
#include "tests/layer3/test_files.h"

#include <stdio.h>
#include <stdlib.h>

#include <stdexcept>

int runCommand(const std::string& command) { return system(command.c_str()) == 0 ? 0 : 1; }

bool haveProgram(const char* name) {
    return runCommand(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

std::string makeTempDir() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/jov_layer3_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) throw std::runtime_error("cannot make a temporary folder");
    return dir;
}

std::vector<float> peerFloats(const std::string& mp3, const std::string& dir) {
    std::string out = dir + "/peer.f32";
    if (runCommand("mpg123 -q --no-gapless -e f32 -s '" + mp3 + "' > '" + out + "' 2>/dev/null")) return {};
    return readFloats(out);
}
