// Intensity stereo of one granule: the bands above the right channel's last nonzero
// value take their values from the left channel, scaled by the band's position.
#pragma once
#include "layer3/side_info.h"

namespace layer3 {

void applyIntensityStereo(float* spectrum0, float* spectrum1, const int* scalefactors, const GranuleInfo& info,
                          int midSide);

}  // namespace layer3
