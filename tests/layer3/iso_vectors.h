// The ISO/IEC 11172-4 conformance streams at 44100 Hz and how a decoder's output
// is measured against their reference output.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct VectorCase {
    const char* name;
    int channels;
    // The reference decoder gives no output for leading frames whose main data
    // lies before the start of the stream, nor for the last complete frame: a
    // decoder's output of those frames is left out.
    int leadingFrames;
    int trailingFrames;
};

extern const VectorCase decodableVectors[6];

// The folder of the streams, ending in a slash.
std::string vectorFolder();

struct Conformance {
    bool aligned;   // the output covers exactly the reference's samples
    double worst;   // largest 16-bit difference
    double psnr;    // dB, peak 32767
};

// How a decoder lays out its output: values per sample period (2 for our pairs,
// where mono comes as identical pairs) and the factor to the reference's 16-bit
// scale (32768 / 32767 for our full scale of 32767).
struct OutputForm {
    int valuesPerPeriod;
    double toReference;
};
const OutputForm ourOutput = {2, 32768.0 / 32767.0};

// Each value is taken to the reference's scale and rounded to 16 bits half to even.
Conformance measureAgainstReference(const VectorCase& c, const std::vector<float>& pcm,
                                    OutputForm form = ourOutput);
