#include "app/sound_cues.h"
#include "app/setup_state.h"

enum { SETUP_RESOURCE_STAGE = 1 };

void playCue(const char* album, uint32_t track, int32_t repeat, uint32_t flags) {
    int32_t entry = findEntry(payload, SETUP_RESOURCE_STAGE, album);
    if (entry < 0) return;
    // No player is linked into this program yet: the cue stays silent.
    (void)track;
    (void)repeat;
    (void)flags;
}
