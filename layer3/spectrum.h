// Spectral decoding of one granule and channel: scale factors, Huffman decoding
// with requantisation in one pass, and middle/side stereo.
#pragma once
#include "layer3/bit_reader.h"
#include "layer3/side_info.h"

namespace layer3 {

// Reads the channel's scale factors (39 values) and answers the bits read.
int readScaleFactors(BitReader& reader, int* scalefactors, const GranuleInfo& info);
// Decodes the Huffman data that follows the scale factors into spectrum (576
// values) and sets maxBand, maxBandLong and maxSubband. 1 on success; 0 when the
// data runs past part2_3_length. Leaves the reader at the end of the granule.
int decodeSpectrum(BitReader& reader, float* spectrum, const int* scalefactors, GranuleInfo& info,
                   int part2Length);
// Channel 1 of a middle/side frame: spectrum 0 holds the middle signal; decodes the
// side signal and leaves left in spectrum 0 and right in spectrum 1.
int decodeSpectrumMidSide(BitReader& reader, float* spectrum0, float* spectrum1, const int* scalefactors,
                          GranuleInfo& info, int part2Length);

}  // namespace layer3
