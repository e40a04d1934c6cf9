// The side information of one frame: where its main data begins and, per granule
// and channel, how its scale factors and Huffman data are laid out.
#pragma once
#include <stdint.h>

#include "layer3/bit_reader.h"

namespace layer3 {

struct GranuleInfo {
    int scfsi;               // granule 1: the 4 selection bits; granule 0: -1
    int part23Length;
    int bigValues;           // at most 288
    int scalefacCompress;
    int blockType;
    int mixedBlock;
    int tableSelect[3];
    int maxBand[3];
    int maxBandLong;
    int maxSubband;
    int region1Start;        // in value pairs
    int region2Start;
    int preflag;
    int scalefacScale;
    int count1Table;
    int windowGain[3];       // gain table entries
    int gain;
};

struct SideInfo {
    int mainDataBegin;
    GranuleInfo granules[2][2];  // [granule][channel]
};

// Reads the side information at the reader's position. 0 when it is refused
// (window switching with block type 0), else 1.
int readSideInfo(BitReader& reader, int channels, int midSide, SideInfo* info);

}  // namespace layer3
