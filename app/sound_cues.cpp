#include "app/sound_cues.h"
#include "app/setup_state.h"
#include "sound/sound_player.h"

enum { SETUP_RESOURCE_STAGE = 1 };

// A silent run plays nothing and does not open the wave device at all.
void startSoundCues() {
    if (!setup.silent) player::init();
}

void endSoundCues() {
    if (!setup.silent) player::shutdown();
}

void playCue(const char* album, uint32_t track, int32_t repeat, uint32_t flags) {
    if (setup.silent) return;
    int32_t entry = findEntry(payload, SETUP_RESOURCE_STAGE, album);
    if (entry < 0) return;
    player::play(payload, entry, (uint16_t)track, repeat, flags);
}
