// The wizard's sound effects, taken from the albums in the setup resource stage.
#pragma once
#include <stdint.h>

// Plays a track of the named album; an album missing from the payload is not played.
void playCue(const char* album, uint32_t track, int32_t repeat, uint32_t flags);
