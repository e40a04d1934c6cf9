#include "tests/layer3/test_files.h"

#include <stdio.h>
#include <stdlib.h>

#include <stdexcept>

int runCommand(const std::string& command) { return system(command.c_str()) == 0 ? 0 : 1; }

bool haveProgram(const char* name) {
    return runCommand(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

std::vector<float> readFloats(const std::string& path) {
    std::vector<float> values;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return values;
    float buffer[4096];
    size_t n;
    while ((n = fread(buffer, sizeof(float), 4096, f)) > 0) values.insert(values.end(), buffer, buffer + n);
    fclose(f);
    return values;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string makeTempDir() {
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
