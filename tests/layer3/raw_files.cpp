/*
 * Loads a whole file as values of one type, through one template behind the three readers, and
 * writes bytes; an unreadable file gives an empty vector, while one that cannot be opened for
 * writing throws.
 */
#include "tests/layer3/raw_files.h"

#include <stdio.h>

#include <stdexcept>

namespace {

template <typename T>
std::vector<T> readValues(const std::string& path) {
    std::vector<T> values;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return values;
    T buffer[4096];
    // fread counts whole values, so a rest shorter than one is dropped: 10 bytes give two floats.
    size_t n;
    while ((n = fread(buffer, sizeof(T), 4096, f)) > 0) values.insert(values.end(), buffer, buffer + n);
    fclose(f);
    return values;
}

}  // namespace

std::vector<float> readFloats(const std::string& path) { return readValues<float>(path); }
std::vector<int16_t> readShorts(const std::string& path) { return readValues<int16_t>(path); }
std::vector<uint8_t> readBytes(const std::string& path) { return readValues<uint8_t>(path); }
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

