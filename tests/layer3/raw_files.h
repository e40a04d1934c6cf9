// Raw sample files and byte files of the tests.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// The whole file as native floats, 16-bit values or bytes; empty when it cannot be read.
std::vector<float> readFloats(const std::string& path);
std::vector<int16_t> readShorts(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
