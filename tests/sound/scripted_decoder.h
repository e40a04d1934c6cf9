// A stand-in for the Layer III decoder in the reader's tests. It records every
// call, and its output tells which frame it decoded: a scripted frame carries its
// number and a level (bytes 1-4 and 5-8 after the flags byte). A frame of level 0
// gives pair j the values (number * 2048 + j, -(number * 2048 + j)); any other
// level fills both channels with that level.
#pragma once
#include <stdint.h>

#include <vector>

struct ScriptedLog {
    std::vector<uint32_t> decoded;     // frame numbers in decoding order
    std::vector<uint32_t> frameSizes;  // info->frameSize at each decode
    int resets = 0;
    int tableBuilds = 0;
    int liveDecoders = 0;
};

extern ScriptedLog scriptedLog;

// Writes a scripted frame of size bytes.
void writeScriptedFrame(uint8_t* frame, uint32_t size, uint32_t number, float level);
