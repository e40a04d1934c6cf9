/*
 * Reads back the sound that reached the device through the file named by JOV_CAPTURE. A test
 * checks captureAvailable, calls clearCapture, plays its sound and then calls settledCapture. That
 * waits until the file's size stops changing, reads it with readPcmFile and has splitCapture cut
 * it at the WAV headers into samples and formats. The path is looked up in the environment at each
 * use, so no state is kept between calls.
 */
#include "capture.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char* capturePath() { return getenv("JOV_CAPTURE"); }

int64_t fileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return ((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

}  // namespace

std::vector<int16_t> readPcmFile(const char* path) {
    std::vector<int16_t> samples;
    // Sharing for writing lets the file be opened while the plugin still has it open for output.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return samples;
    DWORD size = GetFileSize(file, nullptr);
    samples.resize(size / 2);
    DWORD got = 0;
    if (size && !ReadFile(file, samples.data(), (DWORD)(samples.size() * 2), &got, nullptr)) got = 0;
    // Cuts the result to what was really read; a failed read leaves it empty.
    samples.resize(got / 2);
    CloseHandle(file);
    return samples;
}

int captureAvailable() { return capturePath() != nullptr; }

void clearCapture() {
    // CREATE_ALWAYS empties an existing file. The path is null without JOV_CAPTURE, so
    // captureAvailable has to be checked first.
    HANDLE file = CreateFileA(capturePath(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

namespace {

enum { WAV_HEADER_BYTES = 44 };

// Reads a little-endian number from its highest byte down: the bytes 44 AC in hex give 0xAC44,
// which is 44100. There is no bounds check, so headerAt must have accepted the position.
uint32_t field(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

bool headerAt(const std::vector<uint8_t>& bytes, size_t at) {
    // The length test comes first and keeps the comparisons inside the buffer.
    return at + WAV_HEADER_BYTES <= bytes.size() && !memcmp(&bytes[at], "RIFF", 4) &&
           !memcmp(&bytes[at + 8], "WAVEfmt ", 8) && !memcmp(&bytes[at + 36], "data", 4);
}

// The plugin starts every open of the device with a WAV header whose sizes it can't
// go back and fill in through a pipe: each open's data runs to the next header.
Capture splitCapture(const std::vector<uint8_t>& bytes) {
    Capture capture;
    size_t at = 0;
    while (headerAt(bytes, at)) {
        DeviceFormat format = {field(bytes, at + 24, 4), (uint16_t)field(bytes, at + 22, 2),
                               (uint16_t)field(bytes, at + 34, 2)};
        size_t start = at + WAV_HEADER_BYTES;
        // The search moves by whole 16-bit samples, so a header is found at an even distance from
        // the data's start. With an odd number of bytes left, end overshoots by one and is pulled
        // back below.
        size_t end = start;
        while (end < bytes.size() && !headerAt(bytes, end)) end += 2;
        if (end > bytes.size()) end = bytes.size();
        // An open that received no sound adds no format, so formats can be fewer than the headers.
        if (end > start) {
            capture.formats.push_back(format);
            size_t count = (end - start) / 2;
            size_t first = capture.samples.size();
            capture.samples.resize(first + count);
            memcpy(&capture.samples[first], &bytes[start], count * 2);
        }
        at = end;
    }
    return capture;
}

}  // namespace

Capture settledCapture() {
    // No size can equal -2, not even the -1 of a missing file, so the first round does not count
    // as steady.
    int64_t last = -2;
    int steady = 0;
    // Six equal sizes in a row mean about 300 ms without growth. After 200 rounds, some 10
    // seconds, whatever is there is used.
    for (int i = 0; i < 200 && steady < 6; ++i) {
        Sleep(50);
        int64_t size = fileSize(capturePath());
        steady = size == last ? steady + 1 : 0;
        last = size;
    }
    std::vector<int16_t> words = readPcmFile(capturePath());
    std::vector<uint8_t> bytes(words.size() * 2);
    // An empty vector's data may be null, which memcpy must not be given.
    if (!bytes.empty()) memcpy(bytes.data(), words.data(), bytes.size());
    return splitCapture(bytes);
}
