// The sound the device was given, as ALSA's file plugin appends it to the file
// named by JOV_CAPTURE, and the PCM files it is compared with.
#pragma once
#include <stdint.h>

#include <vector>

// Interleaved 16-bit stereo samples of a raw PCM file; empty when it can't be read.
std::vector<int16_t> readPcmFile(const char* path);
// 1 when JOV_CAPTURE names a capture file.
int captureAvailable();
// Empties the capture file before a sound starts.
void clearCapture();
// The format the device was opened with, from the WAV header the plugin writes.
struct DeviceFormat {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
};
// What the device was given: the samples of every open in order, and the format of
// each open that received any.
struct Capture {
    std::vector<int16_t> samples;
    std::vector<DeviceFormat> formats;
};
// The capture once it has stopped growing for a while (the plugin writes through
// a pipe, behind the device).
Capture settledCapture();
