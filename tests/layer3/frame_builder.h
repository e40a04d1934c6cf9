// Builds standard MPEG-1 Layer III frames bit by bit (header, side information,
// scale factors, Huffman data), so that tests can make streams with features no
// encoder at hand writes, and turns frames into the compacted form.
#pragma once
#include <stdint.h>

#include <vector>

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    void put(uint32_t value, int count);
};

struct GranuleSpec {
    int windowSwitching = 0;
    int blockType = 0;
    int mixedBlock = 0;
    int globalGain = 140;
    int scalefacCompress = 0;
    int tableSelect[3] = {0, 0, 0};
    int region0Count = 7;
    int region1Count = 7;
    int subblockGain[3] = {0, 0, 0};
    int preflag = 0;
    int scalefacScale = 0;
    int count1Table = 0;
    std::vector<int> scalefactors;   // in the order they are read, each of its slen bits
    std::vector<int> bigValues;      // signed values, two per pair
    std::vector<int> count1;         // signed values of magnitude 0 or 1, four per quadruple
    int extraBits = 0;               // zero bits after the Huffman data, inside part2_3_length
    int part23Adjust = 0;            // added to the computed part2_3_length
    int bigValuesOverride = -1;      // big_values as written when >= 0
};

struct FrameSpec {
    int bitrateIndex = 14;           // 320 kbit/s leaves room for any test spectrum
    int mode = 0;                    // 0 stereo, 1 joint, 2 dual, 3 single channel
    int modeExtension = 0;
    int crc = 0;
    int padding = 0;
    int mainDataBegin = 0;
    int scfsi[2] = {0, 0};
    GranuleSpec granules[2][2];
};

// Standard frame length (padding off) for a 44100 Hz bitrate index.
int standardFrameLength(int bitrateIndex);
// The frame's main data (scale factors and Huffman data of all granules), byte-aligned.
std::vector<uint8_t> encodeMainData(const FrameSpec& spec);
// A standard frame: header, side information (main_data_begin from spec), the bytes
// `mainData` after the side information and `tail` at the very end of the frame.
std::vector<uint8_t> assembleFrame(const FrameSpec& spec, const std::vector<uint8_t>& mainData,
                                   const std::vector<uint8_t>& tail);
// A frame holding all of its own main data.
std::vector<uint8_t> buildFrame(const FrameSpec& spec);
// The compacted form of a standard frame of `length` bytes.
std::vector<uint8_t> compactStandardFrame(const uint8_t* frame, int length);
