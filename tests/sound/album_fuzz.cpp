// Fuzz target: an album in memory, every playable track opened with each flag set,
// and supplied in order, inside the last frame, and after a jump.
#include <stddef.h>
#include <stdint.h>

#include "sound/album_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Album* album = openAlbum(nullptr, data, (uint32_t)size);
    if (!album) return 0;
    static float out[2 * 3000];
    const uint32_t flagSets[] = {TRACK_USE_INFO, TRACK_FLOAT_OUTPUT | TRACK_APPLY_GAIN, 0};
    uint32_t jump = size ? data[size - 1] * 997u : 0;
    for (uint16_t t = 0; t < album->trackCount && t < 3; ++t) {
        for (uint32_t flags : flagSets) {
            AlbumTrack* track = openTrack(album, t, flags);
            if (!track) continue;
            supply(track, out, 0, 3000);
            supply(track, out, 2500, 500);
            supply(track, out, jump, 1500);
            closeTrack(track);
        }
    }
    closeAlbum(album);
    return 0;
}
