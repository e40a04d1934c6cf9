// The waveOut player and its playback thread. The thread keeps six buffers with
// the device, decoding outside the lock; the waveOut callback only counts returned
// buffers and wakes the thread. At the natural end the thread closes everything
// itself; a stop asks it to end first and then closes what is left.
#include "sound/sound_player.h"

#include <stdlib.h>
#include <string.h>

namespace player {

SoundPlayer soundPlayer;

namespace {

SoundPlayer& p = soundPlayer;

void CALLBACK waveCallback(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message != WOM_DONE) return;
    InterlockedDecrement(&p.queued);
    SetEvent(p.wakeEvent);
}

void closeSoundFiles() {
    closeTrack(p.track);
    closeAlbum(p.album);
    p.track = nullptr;
    p.album = nullptr;
}

void unprepareHeaders(int count) {
    for (int i = 0; i < count; ++i) p.wave->unprepareHeader(p.device, &p.headers[i], sizeof(WAVEHDR));
}

// Returns the buffers still queued, then closes the device and the sound; lock held.
void releaseSound() {
    p.wave->reset(p.device);
    unprepareHeaders(BUFFER_COUNT);
    p.wave->close(p.device);
    p.device = nullptr;
    closeSoundFiles();
    p.playing = 0;
}

// Fills the next buffer from the current position on, through as many passes as
// the buffer spans; the last pass is completed with silence.
void fillNextBuffer() {
    int16_t* buffer = p.bufferBlock + (size_t)p.nextBuffer * BUFFER_PAIRS * 2;
    uint32_t left = BUFFER_PAIRS;
    while (left > 0) {
        int16_t* destination = buffer + (size_t)(BUFFER_PAIRS - left) * 2;
        uint32_t available = p.playLength - p.position;
        if (available > left) {
            supply(p.track, destination, p.position, left);
            p.position += left;
            return;
        }
        supply(p.track, destination, p.position, available);
        left -= available;
        if (p.repeatsLeft == 0) {
            p.position = 0;
        } else if (p.repeatsLeft <= 1) {
            p.repeatsLeft--;
            memset(destination + (size_t)available * 2, 0, (size_t)left * 4);
            p.ended = 1;
            return;
        } else {
            p.repeatsLeft--;
            p.position = 0;
        }
    }
}

void countWrite(const WAVEHDR& header, LONG queued, HANDLE thread) {
    PlayerCounters& c = p.counters;
    ++c.buffersWritten;
    c.bytesWritten += header.dwBufferLength;
    if (queued > c.mostQueued) c.mostQueued = queued;
    if (GetThreadPriority(thread) == THREAD_PRIORITY_TIME_CRITICAL) ++c.boostedWrites;
}

struct ThreadPace {
    HANDLE self;
    int boosted;
    int lastSubmitted;
};

enum FillOutcome { FILL_WAIT, FILL_STOPPED, FILL_FINISHED };

// Tops the device's queue up to six buffers. Once the last buffer is out it only
// waits for the device to return them all, and then closes the sound itself.
FillOutcome fillStep(ThreadPace* pace) {
    while (p.queued < BUFFER_COUNT) {
        // Raised while the queue runs low, back to normal once it has recovered.
        if (p.queued < 3 && !pace->boosted) {
            SetThreadPriority(pace->self, THREAD_PRIORITY_TIME_CRITICAL);
            pace->boosted = 1;
        } else if (p.queued >= 3 && pace->boosted) {
            SetThreadPriority(pace->self, THREAD_PRIORITY_NORMAL);
            pace->boosted = 0;
        }
        if (!p.ended) fillNextBuffer();
        // Looked at before and after taking the lock: a stop under way forbids
        // another write and the natural end.
        if (p.threadState != THREAD_RUNNING) return FILL_STOPPED;
        EnterCriticalSection(&p.lock);
        if (p.threadState != THREAD_RUNNING) {
            LeaveCriticalSection(&p.lock);
            return FILL_STOPPED;
        }
        if (!p.ended) pace->lastSubmitted = 0;
        if (!(p.ended && pace->lastSubmitted)) {
            WAVEHDR& header = p.headers[p.nextBuffer];
            p.wave->write(p.device, &header, sizeof(WAVEHDR));
            p.nextBuffer = (p.nextBuffer + 1) % BUFFER_COUNT;
            countWrite(header, InterlockedIncrement(&p.queued), pace->self);
            if (!p.ended) {
                LeaveCriticalSection(&p.lock);
                if (pace->boosted) Sleep(10);
                continue;
            }
        }
        pace->lastSubmitted = 1;
        if (p.queued == 0) {
            p.wave->pause(p.device);
            releaseSound();
            p.threadState = THREAD_FINISHED;
            LeaveCriticalSection(&p.lock);
            return FILL_FINISHED;
        }
        LeaveCriticalSection(&p.lock);
        return FILL_WAIT;
    }
    return FILL_WAIT;
}

DWORD WINAPI playbackThread(LPVOID) {
    ThreadPace pace = {GetCurrentThread(), 0, 0};
    SetThreadPriority(pace.self, THREAD_PRIORITY_BELOW_NORMAL);
    for (;;) {
        if (p.threadState != THREAD_RUNNING) break;
        WaitForSingleObject(p.wakeEvent, INFINITE);
        FillOutcome outcome = fillStep(&pace);
        // After the natural end the player may already belong to the next sound.
        if (outcome == FILL_FINISHED) return 0;
        if (outcome == FILL_STOPPED) break;
    }
    p.threadState = THREAD_FINISHED;
    return 0;
}

// Opens the wave mapper at the track's rate and starts the playback thread.
// 0 on success; 1 with the device closed again.
int openDevice(uint32_t sampleRate) {
    p.format.wFormatTag = WAVE_FORMAT_PCM;
    p.format.nChannels = 2;
    p.format.nSamplesPerSec = sampleRate;
    p.format.nAvgBytesPerSec = 4 * sampleRate;
    p.format.nBlockAlign = 4;
    p.format.wBitsPerSample = 16;
    p.format.cbSize = 0;
    if (!p.wave || p.wave->open(&p.device, WAVE_MAPPER, &p.format, (DWORD_PTR)waveCallback, 0,
                    CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        p.device = nullptr;
        return 1;
    }
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        // The headers are reused: clear what the last sound left in them.
        WAVEHDR& h = p.headers[i];
        memset(&h, 0, sizeof h);
        h.lpData = (LPSTR)(p.bufferBlock + (size_t)i * BUFFER_PAIRS * 2);
        h.dwBufferLength = BUFFER_BYTES;
        if (p.wave->prepareHeader(p.device, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            unprepareHeaders(i);
            p.wave->close(p.device);
            p.device = nullptr;
            return 1;
        }
    }
    ResetEvent(p.wakeEvent);
    p.threadState = THREAD_RUNNING;
    p.queued = 0;
    p.nextBuffer = 0;
    p.ended = 0;
    memset(&p.counters, 0, sizeof p.counters);
    // Playing before the thread runs, so that its natural end cannot come first.
    p.playing = 1;
    HANDLE thread = CreateThread(nullptr, 0, playbackThread, nullptr, 0, nullptr);
    if (!thread) {
        unprepareHeaders(BUFFER_COUNT);
        p.wave->close(p.device);
        p.device = nullptr;
        p.playing = 0;
        return 1;
    }
    CloseHandle(thread);
    SetEvent(p.wakeEvent);
    return 0;
}

}  // namespace

int init() {
    if (p.initialised) return 0;
    p.bufferBlock = (int16_t*)calloc(1, BUFFER_BLOCK_BYTES);
    if (!p.bufferBlock) return 1;
    p.wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!p.wakeEvent) {
        free(p.bufferBlock);
        p.bufferBlock = nullptr;
        return 1;
    }
    InitializeCriticalSection(&p.lock);
    buildDecoderTables();
    p.wave = waveOut();  // without winmm every sound fails to start, silently
    p.initialised = 1;
    return 0;
}

int isPlaying() {
    if (!p.initialised) return 0;
    EnterCriticalSection(&p.lock);
    int playing = p.playing != 0;
    LeaveCriticalSection(&p.lock);
    return playing;
}

int play(const PayloadArchive& archive, int32_t entry, uint16_t track, int32_t repeat,
         uint32_t flags) {
    if (!p.initialised) return 1;
    EnterCriticalSection(&p.lock);
    int refused = p.playing && ((flags & PLAY_IF_IDLE) || (p.playFlags & PLAY_UNINTERRUPTIBLE));
    LeaveCriticalSection(&p.lock);
    if (refused) return 1;
    stop();

    uint32_t size = 0;
    const unsigned char* bytes = entryDataInPlace(archive, entry, &size);
    if (!bytes) return 1;
    p.album = openAlbum(nullptr, bytes, size);
    if (!p.album) return 1;
    p.track = openTrack(p.album, track, TRACK_USE_INFO);
    // An endless track of no length would fill its buffer for ever.
    if (!p.track || (p.track->info.playLength == 0 && repeat == 0)) {
        closeSoundFiles();
        return 1;
    }
    p.position = 0;
    p.playLength = p.track->info.playLength;
    p.repeatsLeft = repeat;
    p.playFlags = flags;
    if (openDevice(p.track->info.sampleRate)) {
        closeSoundFiles();
        return 1;
    }
    return 0;
}

void stop() {
    if (!p.initialised) return;
    EnterCriticalSection(&p.lock);
    if (p.playing) {
        p.wave->pause(p.device);
        p.threadState = THREAD_STOP_REQUESTED;
        LeaveCriticalSection(&p.lock);
        SetEvent(p.wakeEvent);
        while (p.threadState != THREAD_FINISHED) Sleep(10);
        EnterCriticalSection(&p.lock);
        releaseSound();
    }
    LeaveCriticalSection(&p.lock);
}

void shutdown() {
    stop();
    free(p.bufferBlock);
    p.bufferBlock = nullptr;
    if (p.wakeEvent) {
        CloseHandle(p.wakeEvent);
        p.wakeEvent = nullptr;
        DeleteCriticalSection(&p.lock);
    }
    p.initialised = 0;
}

}  // namespace player
