/*
 * Turns a FrameSpec into the bytes of a Layer III frame, and such a frame into its compacted form.
 * granuleData does the encoding for one granule and channel. encodeMainData joins its results bit
 * by bit, and assembleFrame runs it again to learn the lengths that go into the side information.
 * The main data passed to assembleFrame may therefore differ from what the spec describes, so a
 * test can spread it over several frames with mainDataBegin and the tail. Data that does not fit
 * its table or the frame raises runtime_error.
 */
#include "tests/layer3/frame_builder.h"

#include <stdlib.h>
#include <string.h>

#include <stdexcept>

#include "layer3/huffman_codes.h"

// Writes the low `count` bits of value, highest first, and drops the bits above them. A zero byte
// is appended whenever the position reaches a byte boundary, so unused bits of the last byte stay
// 0. On an empty writer put(5, 3) gives the byte 0xA0. A count of 0 writes nothing.
void BitWriter::put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (bits % 8 == 0) bytes.push_back(0);
        if ((value >> i) & 1) bytes.back() |= (uint8_t)(0x80 >> (bits % 8));
        ++bits;
    }
}

namespace {

// In kbit/s by bitrate index. Index 0 gives a frame length of 0, and 15 is outside the array.
const int bitrates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
const int slen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
const int slen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};

// Bit counts of the scale factors in reading order.
std::vector<int> scalefactorWidths(const GranuleSpec& g, int granule, int scfsi) {
    std::vector<int> widths;
    int a = slen1[g.scalefacCompress], b = slen2[g.scalefacCompress];
    // Short blocks have one factor per window: 6 bands of 3 windows make 18 for each width. A
    // mixed block starts with 8 long bands and 3 short bands of 3 windows, hence 8 + 9 = 17. scfsi
    // plays no part here.
    if (g.windowSwitching && g.blockType == 2) {
        int first = g.mixedBlock ? 17 : 18;
        widths.assign((size_t)first, a);
        widths.insert(widths.end(), 18, b);
        return widths;
    }
    const int groups[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group) {
        // Only the second granule can reuse factors of the first, and a reused group takes no bits
        // at all. The top bit of scfsi stands for the first group: scfsi 8 drops bands 0 to 5 and
        // leaves 15 widths.
        if (granule == 1 && ((scfsi >> (3 - group)) & 1)) continue;
        for (int k = groups[group]; k < groups[group + 1]; ++k) widths.push_back(group < 2 ? a : b);
    }
    return widths;
}

void writeValue(BitWriter& w, int value, int linbits) {
    int magnitude = abs(value);
    // The escape bits come before the sign. With 4 linbits, -20 becomes 0101 (20 - 15) and then 1.
    // A magnitude of exactly 15 still needs its linbits, written as 0, because the reader expects
    // them after every 15.
    if (magnitude >= 15 && linbits) w.put((uint32_t)(magnitude - 15), linbits);
    if (magnitude) w.put(value < 0 ? 1 : 0, 1);
}

// The main data of one granule and channel: scale factors and Huffman data.
BitWriter granuleData(const GranuleSpec& g, int granule, int scfsi) {
    BitWriter w;
    std::vector<int> widths = scalefactorWidths(g, granule, scfsi);
    // An empty list stands for all factors zero, which still take up their widths. Any other list
    // must match the widths exactly, including the groups left out through scfsi.
    if (g.scalefactors.size() != widths.size() && !(g.scalefactors.empty()))
        throw std::runtime_error("scale factor count does not match");
    for (size_t i = 0; i < widths.size(); ++i) w.put(g.scalefactors.empty() ? 0 : (uint32_t)g.scalefactors[i], widths[i]);
    int pairs = (int)g.bigValues.size() / 2;
    // Counted in pairs, so region 0 ends at value 36. Region 1 then reaches the end of the 576
    // values, which is why window switching needs only two table numbers in the side information.
    int region1 = 18, region2 = 288;
    if (!g.windowSwitching) {
        static const int L[23] = {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62,
                                  74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
        // The counts are one less than the number of bands in a region. With 7 and 7, L[8] = 36
        // and L[16] = 162 give limits of 18 and 81 pairs. The two counts may add up to at most 20,
        // or the index leaves L.
        region1 = L[g.region0Count + 1] / 2;
        region2 = L[g.region0Count + g.region1Count + 2] / 2;
    }
    for (int p = 0; p < pairs; ++p) {
        int region = p < region1 ? 0 : p < region2 ? 1 : 2;
        const layer3::HuffmanCodeTable& t = layer3::bigValueCodes(g.tableSelect[region]);
        int x = g.bigValues[2 * p], y = g.bigValues[2 * p + 1];
        // Such a table puts no bits in the stream, so the reader can only take the pair as two
        // zeros.
        if (!t.codes) {
            if (x || y) throw std::runtime_error("nonzero value in a table without codes");
            continue;
        }
        // The code word holds magnitudes up to 15, and writeValue adds the rest. In a table of
        // size 16, the pair (-20, 3) uses entry 15 * 16 + 3 = 243.
        int cx = abs(x) > 15 ? 15 : abs(x), cy = abs(y) > 15 ? 15 : abs(y);
        if (cx >= t.size || cy >= t.size) throw std::runtime_error("value too large for the table");
        int index = cx * t.size + cy;
        w.put(t.codes[index], t.lengths[index]);
        writeValue(w, x, t.linbits);
        writeValue(w, y, t.linbits);
    }
    const layer3::HuffmanCodeTable& q = layer3::quadCodes(g.count1Table);
    for (size_t i = 0; i + 3 < g.count1.size(); i += 4) {
        int index = 0;
        // The first value becomes the highest bit: 1, 0, -1, 0 selects entry 10. Signs follow the
        // code word for the nonzero values only, here 0 and then 1.
        for (int k = 0; k < 4; ++k) index = index * 2 + (g.count1[i + k] != 0);
        w.put(q.codes[index], q.lengths[index]);
        for (int k = 0; k < 4; ++k)
            if (g.count1[i + k]) w.put(g.count1[i + k] < 0 ? 1 : 0, 1);
    }
    for (int k = 0; k < g.extraBits; ++k) w.put(0, 1);
    return w;
}

}  // namespace

// The division rounds down: 128 kbit/s gives 417 bytes, not 417.96.
int standardFrameLength(int bitrateIndex) { return 144000 * bitrates[bitrateIndex] / 44100; }

std::vector<uint8_t> encodeMainData(const FrameSpec& spec) {
    int channels = spec.mode == 3 ? 1 : 2;
    BitWriter all;
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < channels; ++ch) {
            BitWriter part = granuleData(spec.granules[gr][ch], gr, spec.scfsi[ch]);
            // A granule may end in the middle of a byte and the next one starts at the very next
            // bit, so whole bytes cannot be copied. Only the end of the last granule is filled up
            // to a byte.
            for (uint32_t b = 0; b < part.bits; ++b) all.put((part.bytes[b / 8] >> (7 - b % 8)) & 1, 1);
        }
    return all.bytes;
}

std::vector<uint8_t> assembleFrame(const FrameSpec& spec, const std::vector<uint8_t>& mainData,
                                   const std::vector<uint8_t>& tail) {
    int channels = spec.mode == 3 ? 1 : 2;
    int length = standardFrameLength(spec.bitrateIndex) + spec.padding;
    BitWriter w;
    // The CRC bit is inverted: 0 means that a CRC follows. The sampling frequency bits stay 0 for
    // 44100 Hz. Bitrate index 9 with mode 1 and the other fields 0 gives 0xFFFB9040.
    uint32_t header = 0xFFE00000u | 3u << 19 | 1u << 17 | (spec.crc ? 0u : 1u) << 16 |
                      (uint32_t)spec.bitrateIndex << 12 | (uint32_t)spec.padding << 9 | (uint32_t)spec.mode << 6 |
                      (uint32_t)spec.modeExtension << 4;
    w.put(header, 32);
    if (spec.crc) w.put(0, 16);  // not checked by the decoders under test
    w.put((uint32_t)spec.mainDataBegin, 9);
    // Private bits, which bring the side information to whole bytes: 9 + 5 + 4 + 2 * 59 = 136 bits
    // (17 bytes) for one channel, 9 + 3 + 8 + 4 * 59 = 256 bits (32 bytes) for two.
    w.put(0, channels == 1 ? 5 : 3);
    for (int ch = 0; ch < channels; ++ch) w.put((uint32_t)spec.scfsi[ch], 4);
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < channels; ++ch) {
            const GranuleSpec& g = spec.granules[gr][ch];
            uint32_t bits = granuleData(g, gr, spec.scfsi[ch]).bits;
            // A negative adjustment wraps around in unsigned arithmetic and still gives the
            // smaller length. This and the override below change only the written fields, never
            // the encoded data, so a test can make the two disagree.
            w.put(bits + (uint32_t)g.part23Adjust, 12);
            int pairs = g.bigValuesOverride >= 0 ? g.bigValuesOverride : (int)g.bigValues.size() / 2;
            w.put((uint32_t)pairs, 9);
            w.put((uint32_t)g.globalGain, 8);
            w.put((uint32_t)g.scalefacCompress, 4);
            w.put((uint32_t)g.windowSwitching, 1);
            // Both branches write 22 bits, so the fields after them keep their place.
            if (g.windowSwitching) {
                w.put((uint32_t)g.blockType, 2);
                w.put((uint32_t)g.mixedBlock, 1);
                w.put((uint32_t)g.tableSelect[0], 5);
                w.put((uint32_t)g.tableSelect[1], 5);
                for (int k = 0; k < 3; ++k) w.put((uint32_t)g.subblockGain[k], 3);
            } else {
                for (int k = 0; k < 3; ++k) w.put((uint32_t)g.tableSelect[k], 5);
                w.put((uint32_t)g.region0Count, 4);
                w.put((uint32_t)g.region1Count, 3);
            }
            w.put((uint32_t)g.preflag, 1);
            w.put((uint32_t)g.scalefacScale, 1);
            w.put((uint32_t)g.count1Table, 1);
        }
    std::vector<uint8_t> frame = w.bytes;
    frame.insert(frame.end(), mainData.begin(), mainData.end());
    // Checked before the resize, which would otherwise cut off main data. The gap up to the tail
    // is filled with zeros.
    if (frame.size() + tail.size() > (size_t)length) throw std::runtime_error("frame too small for its data");
    frame.resize((size_t)length - tail.size(), 0);
    frame.insert(frame.end(), tail.begin(), tail.end());
    return frame;
}

std::vector<uint8_t> buildFrame(const FrameSpec& spec) { return assembleFrame(spec, encodeMainData(spec), {}); }

std::vector<uint8_t> compactStandardFrame(const uint8_t* frame, int length) {
    uint32_t header = (uint32_t)frame[0] << 24 | (uint32_t)frame[1] << 16 | (uint32_t)frame[2] << 8 | frame[3];
    int crc = !((header >> 16) & 1);
    int pad = (header >> 9) & 1;
    int index = (header >> 12) & 15;
    // The size depends on the bitrate index alone. A padded frame without CRC fills it exactly:
    // 418 - 4 + 1 = 415 bytes at 128 kbit/s. Without padding one zero byte is left at the end, and
    // a CRC leaves two more. `length` must not exceed the standard length plus one, or the copy
    // below overruns `out`.
    int compactSize = standardFrameLength(index) - 2;
    std::vector<uint8_t> out((size_t)compactSize, 0);
    // One byte replaces the header: mode extension in bits 0 and 1, padding in bit 2, CRC in bit
    // 3.
    out[0] = (uint8_t)(((header >> 4) & 3) | pad << 2 | crc << 3);
    int skip = 4 + 2 * crc;
    memcpy(out.data() + 1, frame + skip, (size_t)(length - skip));
    return out;
}

