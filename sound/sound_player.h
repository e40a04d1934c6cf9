// The setup's sound player: one album track at a time, decoded on a playback
// thread of its own and streamed to the wave mapper through six waveOut buffers.
// Every failure is silent; the caller only learns that a sound did not start.
// All four operations belong to one thread (the wizard's); none may be called
// from the playback thread or the waveOut callback. Only the playback thread calls
// the device once it is open, and the wizard never waits for it without a limit:
// a device that stalls or keeps failing costs the wizard a second at most, after
// which the run goes on without sound.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include "common/system_dlls.h"
#include <stdint.h>

#include "payload/payload_reader.h"
#include "sound/album.h"
#include "sound/album_track.h"

namespace player {

enum {
    PLAY_IF_IDLE = 1,           // refuse while a sound plays
    PLAY_UNINTERRUPTIBLE = 16,  // while this sound plays, refuse every request
};

enum {
    BUFFER_COUNT = 6,
    BUFFER_PAIRS = 8192,                       // 16-bit stereo pairs per buffer
    BUFFER_BYTES = BUFFER_PAIRS * 4,
    BUFFER_BLOCK_BYTES = BUFFER_COUNT * BUFFER_BYTES,
};

enum {
    THREAD_RUNNING = 0,
    THREAD_STOP_REQUESTED = 1,
    THREAD_FINISHED = 2,
};

enum {
    OPEN_PENDING = 0,
    OPEN_DONE = 1,
    OPEN_FAILED = 2,
};

enum {
    DEVICE_WAIT_MS = 500,   // the longest one wait for the playback thread may take
    DEVICE_LOSS_MS = 1000,  // waits that time out or end in a failed open, added up
};

// What the device was given, kept for the tests: nothing outside the process sees
// the queue or the thread's priority. Cleared when a sound opens the device.
struct PlayerCounters {
    LONG buffersWritten;     // buffers handed to the device
    uint32_t bytesWritten;   // their lengths added up
    LONG mostQueued;         // the most buffers the device held at once
    LONG boostedWrites;      // buffers handed over at time-critical priority
};

struct SoundPlayer {
    int initialised;
    const WaveOutCalls* wave;          // null when winmm is missing
    volatile LONG playing;
    int16_t* bufferBlock;              // BUFFER_BLOCK_BYTES, allocated once by init
    WAVEHDR headers[BUFFER_COUNT];
    WAVEFORMATEX format;
    HWAVEOUT device;
    HANDLE wakeEvent;                  // auto-reset
    HANDLE readyEvent;                 // auto-reset: the thread has opened the device or failed to
    HANDLE thread;                     // the last sound's playback thread, until it has ended
    CRITICAL_SECTION lock;
    Album* album;                      // owned while playing
    AlbumTrack* track;                 // owned while playing
    uint32_t position;                 // next track sample to supply
    uint32_t playLength;
    int32_t repeatsLeft;               // 0 endless; counted down per finished pass
    uint32_t playFlags;
    uint32_t nextBuffer;
    volatile LONG queued;              // buffers with the device; interlocked only
    int ended;                         // the sound's last buffer has been filled
    volatile LONG threadState;         // THREAD_RUNNING, _STOP_REQUESTED, _FINISHED
    volatile LONG openState;           // OPEN_PENDING, _DONE, _FAILED
    DWORD lostMs;                      // spent on waits that came to nothing
    int gaveUp;                        // the device stalled: no more sound in this run
    PlayerCounters counters;
};

// The one player of the process.
extern SoundPlayer soundPlayer;

// 0 when the buffers, the event and the lock are ready; 1 otherwise.
int init();
// Starts track of the album stored (not compressed) in archive's entry. repeat 0
// plays until stopped, n plays n times, a negative count once. 0 when the sound
// has started; 1 when refused or failed, with everything opened for it closed.
int play(const PayloadArchive& archive, int32_t entry, uint16_t track, int32_t repeat,
         uint32_t flags);
// Stops and releases the current sound; returns once its thread has ended, not only
// said it is done: nothing of the player runs on after it.
void stop();
// Stops, then releases the buffers, the events and the lock once the thread has
// ended. A playback thread stuck in the device keeps them: they are left to the end
// of the process.
void shutdown();
// 1 while a sound is open and its thread runs.
int isPlaying();

}  // namespace player
