// Turns an MPEG-1 Layer III file into one album track: its stream chunk, track info
// and title. Nothing is lost or added: with a LAME tag the start offset and play
// length cut exactly the encoder's delay and padding; without one the track plays
// every frame's output.
#pragma once
#include <stdint.h>

#include "sound/album.h"

// Decoder delay of a standard Layer III decoder, in samples: the LAME tag's encoder
// delay does not include it.
enum { DECODER_DELAY = 529 };

struct Mp3TrackOptions {
    const char* title;   // null for none
    uint32_t fadeIn;
    uint32_t fadeOut;
};

// Adds track number `track` from the MP3 file at path. 0 on success; 1 with a
// message in error.
int addMp3Track(Album* album, uint16_t track, const char* path, const Mp3TrackOptions& options, char* error,
                uint32_t errorSize);
