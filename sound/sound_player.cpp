// The waveOut player and its playback thread. The thread opens the device, keeps six
// buffers with it and closes everything itself, at the sound's end or when asked to
// stop; the waveOut callback only counts returned buffers and wakes the thread. The
// wizard's thread never calls the device: a stalled one blocks the playback thread
// alone, and the wizard gives it up after a bounded wait.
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

// Cuts the sound off, returns the buffers still queued, then closes the device and
// the sound. Only the playback thread calls it: a stalled device may hold it for ever.
void releaseSound() {
    p.wave->pause(p.device);
    p.wave->reset(p.device);
    unprepareHeaders(BUFFER_COUNT);
    p.wave->close(p.device);
    p.device = nullptr;
    closeSoundFiles();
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
// waits for the device to return them all.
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
        // A stop under way forbids another write and the natural end.
        if (p.threadState != THREAD_RUNNING) return FILL_STOPPED;
        if (!p.ended) pace->lastSubmitted = 0;
        if (!(p.ended && pace->lastSubmitted)) {
            WAVEHDR& header = p.headers[p.nextBuffer];
            p.wave->write(p.device, &header, sizeof(WAVEHDR));
            p.nextBuffer = (p.nextBuffer + 1) % BUFFER_COUNT;
            countWrite(header, InterlockedIncrement(&p.queued), pace->self);
            if (!p.ended) {
                if (pace->boosted) Sleep(10);
                continue;
            }
        }
        pace->lastSubmitted = 1;
        return p.queued == 0 ? FILL_FINISHED : FILL_WAIT;
    }
    return FILL_WAIT;
}

// Opens the wave mapper at the rate play() put into the format. 0 on success; 1
// with the device closed again.
int openDevice() {
    p.format.wFormatTag = WAVE_FORMAT_PCM;
    p.format.nChannels = 2;
    p.format.nAvgBytesPerSec = 4 * p.format.nSamplesPerSec;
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
    return 0;
}

// The thread's last act: nothing of the sound is open any more.
void finishThread(LONG openState) {
    EnterCriticalSection(&p.lock);
    p.playing = 0;
    InterlockedExchange(&p.threadState, THREAD_FINISHED);
    LeaveCriticalSection(&p.lock);
    if (openState != OPEN_DONE) {
        InterlockedExchange(&p.openState, openState);
        SetEvent(p.readyEvent);
    }
}

// Opens the device, keeps it fed until the sound ends or a stop is asked for, and
// closes everything itself: the wizard only waits for it, and not for ever.
DWORD WINAPI playbackThread(LPVOID) {
    ThreadPace pace = {GetCurrentThread(), 0, 0};
    SetThreadPriority(pace.self, THREAD_PRIORITY_BELOW_NORMAL);
    if (openDevice()) {
        closeSoundFiles();
        finishThread(OPEN_FAILED);
        return 0;
    }
    InterlockedExchange(&p.openState, OPEN_DONE);
    SetEvent(p.readyEvent);
    while (p.threadState == THREAD_RUNNING) {
        WaitForSingleObject(p.wakeEvent, INFINITE);
        if (fillStep(&pace) != FILL_WAIT) break;
    }
    releaseSound();
    finishThread(OPEN_DONE);
    return 0;
}

bool openDecided() { return p.openState != OPEN_PENDING; }

// The thread touches the events and the lock until its very end, after it has said
// it is finished: only its handle tells that it is gone. Closes the handle then.
bool threadEnded() {
    if (p.thread && WaitForSingleObject(p.thread, 0) == WAIT_OBJECT_0) {
        CloseHandle(p.thread);
        p.thread = nullptr;
    }
    return !p.thread;
}

// Waits for the playback thread within what the device may still cost, waking when
// signal (an event the thread sets, or the thread itself) is set. 0 when done() came
// true; 1 when the wait ran out, which gives the device up for the run.
int waitForThread(bool (*done)(), HANDLE signal) {
    DWORD limit = DEVICE_LOSS_MS - p.lostMs;
    if (limit > DEVICE_WAIT_MS) limit = DEVICE_WAIT_MS;
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= limit) {
            p.lostMs += GetTickCount() - start;
            p.gaveUp = 1;
            // Should the device come back, the thread closes it again.
            InterlockedCompareExchange(&p.threadState, THREAD_STOP_REQUESTED, THREAD_RUNNING);
            SetEvent(p.wakeEvent);
            return 1;
        }
        WaitForSingleObject(signal, 10);
    }
    return 0;
}

// A failed open costs its time too: a device that keeps failing slowly gives up
// as one that stalls does.
void countFailedOpen(DWORD spent) {
    p.lostMs += spent;
    if (p.lostMs >= DEVICE_LOSS_MS) p.gaveUp = 1;
}

// The buffers, events and lock, once no thread can use them any more.
void releaseResources() {
    free(p.bufferBlock);
    p.bufferBlock = nullptr;
    if (p.wakeEvent) {
        CloseHandle(p.wakeEvent);
        CloseHandle(p.readyEvent);
        p.wakeEvent = p.readyEvent = nullptr;
        DeleteCriticalSection(&p.lock);
    }
}

}  // namespace

int init() {
    if (p.initialised) return 0;
    if (!threadEnded()) return 1;  // an earlier thread is still stuck in the device
    releaseResources();            // what a stuck thread kept, now that it has ended
    p.bufferBlock = (int16_t*)calloc(1, BUFFER_BLOCK_BYTES);
    if (!p.bufferBlock) return 1;
    p.wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    p.readyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!p.wakeEvent || !p.readyEvent) {
        if (p.wakeEvent) CloseHandle(p.wakeEvent);
        if (p.readyEvent) CloseHandle(p.readyEvent);
        p.wakeEvent = p.readyEvent = nullptr;
        free(p.bufferBlock);
        p.bufferBlock = nullptr;
        return 1;
    }
    InitializeCriticalSection(&p.lock);
    buildDecoderTables();
    p.wave = waveOut();  // without winmm every sound fails to start, silently
    p.lostMs = 0;
    p.gaveUp = 0;
    p.threadState = THREAD_FINISHED;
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
    if (!p.initialised || p.gaveUp) return 1;
    EnterCriticalSection(&p.lock);
    int refused = p.playing && ((flags & PLAY_IF_IDLE) || (p.playFlags & PLAY_UNINTERRUPTIBLE));
    LeaveCriticalSection(&p.lock);
    if (refused) return 1;
    stop();
    if (p.gaveUp) return 1;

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
    p.format.nSamplesPerSec = p.track->info.sampleRate;
    ResetEvent(p.wakeEvent);
    ResetEvent(p.readyEvent);
    p.threadState = THREAD_RUNNING;
    p.openState = OPEN_PENDING;
    p.queued = 0;
    p.nextBuffer = 0;
    p.ended = 0;
    memset(&p.counters, 0, sizeof p.counters);
    // Playing before the thread runs, so that its end cannot come first.
    p.playing = 1;
    DWORD start = GetTickCount();
    HANDLE thread = CreateThread(nullptr, 0, playbackThread, nullptr, 0, nullptr);
    if (!thread) {
        closeSoundFiles();
        p.playing = 0;
        p.threadState = THREAD_FINISHED;
        return 1;
    }
    p.thread = thread;
    if (waitForThread(openDecided, p.readyEvent)) return 1;
    if (p.openState == OPEN_FAILED) {
        countFailedOpen(GetTickCount() - start);
        return 1;
    }
    // The thread starts filling at once.
    SetEvent(p.wakeEvent);
    return 0;
}

void stop() {
    if (!p.initialised || p.gaveUp || threadEnded()) return;
    InterlockedCompareExchange(&p.threadState, THREAD_STOP_REQUESTED, THREAD_RUNNING);
    SetEvent(p.wakeEvent);
    waitForThread(threadEnded, p.thread);
}

void shutdown() {
    stop();
    p.initialised = 0;
    if (threadEnded()) releaseResources();  // a thread stuck in the device keeps them
}

}  // namespace player
