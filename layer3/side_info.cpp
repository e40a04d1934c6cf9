/*
 * Unpacks the side information in stream order, granule by granule and channel by channel. Gain
 * fields become indexes into the gain table and region sizes become pair counts, so the spectral
 * decoder can use both directly. The band bounds in tables must be filled before this runs.
 */
#include "layer3/side_info.h"

#include "layer3/layer3_tables.h"

namespace layer3 {

int readSideInfo(BitReader& r, int channels, int midSide, SideInfo* info) {
    info->mainDataBegin = (int)readBits(r, 9);
    readBits(r, channels == 1 ? 5 : 3);
    int scfsi[2];
    for (int ch = 0; ch < channels; ++ch) scfsi[ch] = (int)readBits(r, 4);
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < channels; ++ch) {
            GranuleInfo& g = info->granules[gr][ch];
            g.scfsi = gr ? scfsi[ch] : -1;
            g.part23Length = (int)readBits(r, 12);
            g.bigValues = (int)readBits(r, 9);
            if (g.bigValues > 288) g.bigValues = 288;
            // Larger entries are quieter: a field of 210 gives 46, the entry for factor 1. Two
            // entries further on is 2^(-1/2), the middle/side scaling.
            g.gain = 256 - (int)readBits(r, 8) + (midSide ? 2 : 0);
            g.scalefacCompress = (int)readBits(r, 4);
            if (readBit(r)) {
                g.blockType = (int)readBits(r, 2);
                g.mixedBlock = (int)readBit(r);
                g.tableSelect[0] = (int)readBits(r, 5);
                g.tableSelect[1] = (int)readBits(r, 5);
                g.tableSelect[2] = 0;
                // Eight entries per step, so each step divides the window's values by 4.
                for (int w = 0; w < 3; ++w) g.windowGain[w] = g.gain + 8 * (int)readBits(r, 3);
                if (g.blockType == 0) return 0;
                g.region1Start = 18;
                // 288 pairs is the whole spectrum, so region 2 stays empty here.
                g.region2Start = 288;
            } else {
                for (int i = 0; i < 3; ++i) g.tableSelect[i] = (int)readBits(r, 5);
                int region0 = (int)readBits(r, 4);
                int region1 = (int)readBits(r, 3);
                // Corrupt counts can point past the last boundary: take the last one.
                int first = region0 + 1, second = region0 + region1 + 2;
                // Bounds count lines, regions count pairs. Counts 15 and 7 give second = 24, taken
                // as 22.
                g.region1Start = tables.longBounds[first > 22 ? 22 : first] / 2;
                g.region2Start = tables.longBounds[second > 22 ? 22 : second] / 2;
                g.blockType = 0;
                g.mixedBlock = 0;
                for (int w = 0; w < 3; ++w) g.windowGain[w] = g.gain;
            }
            g.preflag = (int)readBit(r);
            g.scalefacScale = (int)readBit(r);
            g.count1Table = (int)readBit(r);
        }
    return 1;
}

}  // namespace layer3
