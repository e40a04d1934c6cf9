// From spectral values to PCM: alias reduction, the hybrid filter bank (IMDCT,
// windowing, overlap-add, frequency inversion) and the polyphase synthesis.
#pragma once
#include "layer3/layer3_decoder.h"
#include "layer3/side_info.h"

namespace layer3 {

void antialias(float* spectrum, const GranuleInfo& info);
// Transforms the channel's spectrum (destroying it) into 18 x 32 subband samples.
void hybrid(Layer3Decoder* decoder, int channel, float* spectrum, float (*subbandSamples)[32],
            const GranuleInfo& info);
// 32 output samples of one time slot into pcm at pcmPos + channel, every second float.
void synthesize(Layer3Decoder* decoder, int channel, const float* samples);
// Channel 0, then each left value copied to its right.
void synthesizeMono(Layer3Decoder* decoder, const float* samples);

}  // namespace layer3
