#include "capture.h"

#include <windows.h>
#include <stdlib.h>

namespace {

const char* capturePath() { return getenv("JOV_CAPTURE"); }

int64_t fileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
    return ((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

}  // namespace

std::vector<int16_t> readPcmFile(const char* path) {
    std::vector<int16_t> samples;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return samples;
    DWORD size = GetFileSize(file, nullptr);
    samples.resize(size / 2);
    DWORD got = 0;
    if (size && !ReadFile(file, samples.data(), (DWORD)(samples.size() * 2), &got, nullptr)) got = 0;
    samples.resize(got / 2);
    CloseHandle(file);
    return samples;
}

int captureAvailable() { return capturePath() != nullptr; }

void clearCapture() {
    HANDLE file = CreateFileA(capturePath(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

std::vector<int16_t> settledCapture() {
    int64_t last = -2;
    int steady = 0;
    for (int i = 0; i < 200 && steady < 6; ++i) {
        Sleep(50);
        int64_t size = fileSize(capturePath());
        steady = size == last ? steady + 1 : 0;
        last = size;
    }
    return readPcmFile(capturePath());
}
