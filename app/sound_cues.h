// The wizard's sound effects, taken from the albums in the setup resource stage.
#pragma once
#include <stdint.h>

// Readies the sound player once the payload is open; a player that can't be
// readied only leaves the cues silent.
void startSoundCues();
// Releases the player when the setup ends, stopping a sound still playing.
void endSoundCues();
// Plays a track of the named album; an album missing from the payload is not played.
void playCue(const char* album, uint32_t track, int32_t repeat, uint32_t flags);
