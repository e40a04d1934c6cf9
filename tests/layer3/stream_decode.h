// Decoding whole MPEG files or byte blocks with our reader and decoder.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// Our decoder's pcm (pairs, full scale 32767) for an MPEG file or its bytes; empty
// with *error set when the reader refuses it.
std::vector<float> decodeStream(const uint8_t* data, uint32_t size, std::string* error);
std::vector<float> decodeFile(const std::string& path, std::string* error);
