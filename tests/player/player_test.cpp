// The sound player under Wine, on albums carried in a payload resource. What the
// device is given is captured through ALSA and compared sample by sample with the
// album reader's decode of the same track (made by `jov album decode`).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture.h"
#include "payload/payload_reader.h"
#include "sound/sound_player.h"

namespace {

using player::soundPlayer;

// What the device must be given, written out here rather than read from the player,
// so that a change of the player's buffers shows: six buffers of 8192 pairs.
enum { DEVICE_BUFFERS = 6, DEVICE_BUFFER_PAIRS = 8192, DEVICE_BUFFER_BYTES = 8192 * 4 };

const PayloadArchive& payload() {
    static PayloadArchive archive;
    static int opened = 0;
    if (!opened) {
        HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(101), "OSP");
        HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (bytes) openArchive(&archive, bytes, SizeofResource(nullptr, resource));
        opened = 1;
    }
    return archive;
}

int32_t entryOf(const char* name) { return findEntry(payload(), 1, name); }

std::vector<int16_t> expectedPcm(const char* name) {
    std::string path = std::string(JOV_PLAYER_FIXTURES) + "/expected/" + name + ".raw";
    return readPcmFile(path.c_str());
}

bool waitUntilIdle(DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (player::isPlaying()) {
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(10);
    }
    return true;
}

// Nothing of a sound is left open and its thread has ended.
::testing::AssertionResult released() {
    if (player::isPlaying()) return ::testing::AssertionFailure() << "still playing";
    if (soundPlayer.threadState != player::THREAD_FINISHED)
        return ::testing::AssertionFailure() << "thread state " << soundPlayer.threadState;
    if (soundPlayer.device || soundPlayer.track || soundPlayer.album)
        return ::testing::AssertionFailure() << "device, track or album still open";
    return ::testing::AssertionSuccess();
}

// The capture is `pass` played `passes` times back to back from its first sample,
// completed with silence up to a whole wave buffer at least, and silent after.
::testing::AssertionResult holdsPasses(const std::vector<int16_t>& capture,
                                       const std::vector<int16_t>& pass, int passes) {
    size_t sound = pass.size() * passes;
    size_t pairs = sound / 2;
    size_t wholeBuffers = (pairs + DEVICE_BUFFER_PAIRS - 1) / DEVICE_BUFFER_PAIRS;
    if (pass.empty()) return ::testing::AssertionFailure() << "no expected sound";
    if (capture.size() < wholeBuffers * DEVICE_BUFFER_PAIRS * 2)
        return ::testing::AssertionFailure() << "captured " << capture.size() / 2 << " pairs, want at least "
                                             << wholeBuffers * DEVICE_BUFFER_PAIRS;
    for (size_t i = 0; i < sound; ++i)
        if (capture[i] != pass[i % pass.size()])
            return ::testing::AssertionFailure() << "sample " << i << " (pass " << i / pass.size()
                                                 << ") is " << capture[i] << ", want " << pass[i % pass.size()];
    for (size_t i = sound; i < capture.size(); ++i)
        if (capture[i] != 0)
            return ::testing::AssertionFailure() << "sample " << i << " after the sound is " << capture[i];
    return ::testing::AssertionSuccess();
}

// The device was opened once, for 16-bit stereo at the track's rate.
::testing::AssertionResult openedOnceAt(const Capture& capture, uint32_t rate) {
    if (capture.formats.size() != 1)
        return ::testing::AssertionFailure() << "device opened " << capture.formats.size() << " times";
    const DeviceFormat& f = capture.formats[0];
    if (f.rate != rate || f.channels != 2 || f.bits != 16)
        return ::testing::AssertionFailure() << "device format " << f.rate << " Hz, " << f.channels
                                             << " channels, " << f.bits << " bits";
    return ::testing::AssertionSuccess();
}

// A sound of `pairs` went to the device in whole buffers of 8192 pairs, at most six
// queued at a time and six once the sound is long enough to keep them queued; the
// thread was raised while the queue was low (the first three at least) and not
// for every buffer.
::testing::AssertionResult queuedInSixBuffers(const player::PlayerCounters& c, size_t pairs) {
    LONG buffers = (LONG)((pairs + DEVICE_BUFFER_PAIRS - 1) / DEVICE_BUFFER_PAIRS);
    if (c.buffersWritten != buffers || c.bytesWritten != (uint32_t)buffers * DEVICE_BUFFER_BYTES)
        return ::testing::AssertionFailure() << c.buffersWritten << " buffers of " << c.bytesWritten
                                             << " bytes in all, want " << buffers << " of "
                                             << DEVICE_BUFFER_BYTES;
    bool full = buffers > DEVICE_BUFFERS;
    if (c.mostQueued > DEVICE_BUFFERS || (full && c.mostQueued != DEVICE_BUFFERS) ||
        (buffers <= 2 && c.mostQueued != buffers))
        return ::testing::AssertionFailure() << "at most " << c.mostQueued << " queued";
    LONG raised = buffers < 3 ? buffers : 3;
    if (c.boostedWrites < raised || (full && c.boostedWrites >= buffers))
        return ::testing::AssertionFailure() << c.boostedWrites << " of " << buffers
                                             << " buffers handed over at raised priority";
    return ::testing::AssertionSuccess();
}

// Every captured sample continues `pass` periodically: an endless sound without gaps.
// Only the end may be silent: the device pads the period in which it was stopped.
::testing::AssertionResult loopsWithoutGaps(const std::vector<int16_t>& capture,
                                            const std::vector<int16_t>& pass) {
    size_t end = capture.size();
    while (end > 0 && capture[end - 1] == 0) --end;
    for (size_t i = 0; i < end; ++i)
        if (capture[i] != pass[i % pass.size()])
            return ::testing::AssertionFailure() << "sample " << i << " (pass " << i / pass.size()
                                                 << ") is " << capture[i];
    return ::testing::AssertionSuccess();
}

// The device calls of one sound in order, as no capture can show them: W for a
// buffer handed over, P for a pause, R for a reset. They go on to the real device.
struct CallTrace {
    volatile LONG count;
    char calls[8192];
};
CallTrace trace;
WaveOutCalls traced;
const WaveOutCalls* realWave;

void note(char call) {
    LONG i = InterlockedIncrement(&trace.count) - 1;
    if (i < (LONG)sizeof trace.calls) trace.calls[i] = call;
}
MMRESULT WINAPI tracedWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    note('W');
    return realWave->write(device, header, size);
}
MMRESULT WINAPI tracedPause(HWAVEOUT device) {
    note('P');
    return realWave->pause(device);
}
MMRESULT WINAPI tracedReset(HWAVEOUT device) {
    note('R');
    return realWave->reset(device);
}

void startTrace() {
    realWave = soundPlayer.wave;
    traced = *realWave;
    traced.write = tracedWrite;
    traced.pause = tracedPause;
    traced.reset = tracedReset;
    trace.count = 0;
    soundPlayer.wave = &traced;
}

// Once the last buffer is out, the device is paused and only then reset: the
// buffers still queued are cut off, not played to their end.
::testing::AssertionResult pausedBeforeReset() {
    std::string calls(trace.calls, std::min<size_t>(trace.count, sizeof trace.calls));
    size_t end = calls.find_first_not_of('W');
    if (end == std::string::npos || calls.substr(end) != "PR")
        return ::testing::AssertionFailure() << "device calls " << calls;
    return ::testing::AssertionSuccess();
}

class PlayerTest : public ::testing::Test {
protected:
    // Wine loads its sound driver, and ALSA starts the capture's pipe, at the process's
    // first opening of the device: on a busy machine that alone can pass the player's
    // wait, which then gives sound up for the run. Opened once here, with all the time
    // it takes, the tests' openings cost what a setup's later ones do.
    static void SetUpTestSuite() {
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
        HWAVEOUT device;
        if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
            waveOutClose(device);
    }
    void SetUp() override {
        ASSERT_TRUE(captureAvailable()) << "run with JOV_CAPTURE naming the ALSA capture file";
        ASSERT_GE(entryOf("JovSetupDJFX.jov"), 0) << "test payload not linked";
        ASSERT_EQ(0, player::init());
        clearCapture();
    }
    void TearDown() override { player::shutdown(); }
};

TEST_F(PlayerTest, PlaysTracksAsTheReaderDecodesThem) {
    const struct {
        const char* album;
        uint16_t track;
        int32_t repeat;
        const char* expected;
        int passes;
        uint32_t rate;
    } cases[] = {
        {"short.jov", 0, 1, "short_0", 1, 44100},            // shorter than one buffer
        {"JovSetupDJFX.jov", 2, 1, "effects_2", 1, 44100},   // spans two buffers
        {"JovSetupDJFX.jov", 2, 3, "effects_2", 3, 44100},   // passes run into each other
        {"JovSetupDJFX.jov", 2, -4, "effects_2", 1, 44100},  // a negative count plays once
        {"JL_sig-b.jov", 0, 1, "signature_0", 1, 44100},     // keeps six buffers queued
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.album) + " track " + std::to_string(c.track) + " repeat " +
                     std::to_string(c.repeat));
        clearCapture();
        ASSERT_EQ(0, player::play(payload(), entryOf(c.album), c.track, c.repeat, 2));
        ASSERT_TRUE(waitUntilIdle(15000));
        EXPECT_TRUE(released());
        std::vector<int16_t> pass = expectedPcm(c.expected);
        Capture capture = settledCapture();
        EXPECT_TRUE(openedOnceAt(capture, c.rate));
        EXPECT_TRUE(holdsPasses(capture.samples, pass, c.passes));
        EXPECT_TRUE(queuedInSixBuffers(soundPlayer.counters, pass.size() / 2 * c.passes));
    }
}

TEST_F(PlayerTest, EndlessSoundLoopsUntilStopped) {
    std::vector<int16_t> pass = expectedPcm("effects_2");
    ASSERT_EQ(0, player::play(payload(), entryOf("JovSetupDJFX.jov"), 2, 0, 2));
    Sleep(1500);  // more than four passes
    EXPECT_TRUE(player::isPlaying());
    player::stop();
    EXPECT_TRUE(released());
    std::vector<int16_t> capture = settledCapture().samples;
    EXPECT_GE(capture.size(), pass.size() * 2);
    EXPECT_TRUE(loopsWithoutGaps(capture, pass));
}

TEST_F(PlayerTest, StopEndsTheSoundAtEveryStage) {
    const struct {
        const char* album;
        uint16_t track;
        int32_t repeat;
        DWORD delay;
        int untilLastBuffer;  // wait until the last buffer has been filled
        const char* stage;
    } cases[] = {
        {"JovSetupDJFX.jov", 1, 0, 0, 0, "right after the start, filling the first buffers"},
        {"JovSetupDJFX.jov", 1, 0, 400, 0, "with the queue full, waiting for the device"},
        {"short.jov", 0, 1, 0, 1, "the last buffer handed over, draining"},
        {"JovSetupDJFX.jov", 2, 1, 0, 1, "the last of two buffers filled, draining"},
        {"JL_sig-b.jov", 0, 1, 700, 0, "an uninterruptible sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        startTrace();
        ASSERT_EQ(0, player::play(payload(), entryOf(c.album), c.track, c.repeat, 18));
        Sleep(c.delay);
        while (c.untilLastBuffer && !soundPlayer.ended && player::isPlaying()) Sleep(1);
        DWORD start = GetTickCount();
        player::stop();
        EXPECT_LT(GetTickCount() - start, 2000u);
        EXPECT_TRUE(released());
        soundPlayer.wave = realWave;
        EXPECT_TRUE(pausedBeforeReset());
    }
    // Nothing playing: stop returns at once, and the device opens again afterwards.
    player::stop();
    EXPECT_TRUE(released());
    clearCapture();
    ASSERT_EQ(0, player::play(payload(), entryOf("short.jov"), 0, 1, 2));
    ASSERT_TRUE(waitUntilIdle(5000));
    EXPECT_TRUE(holdsPasses(settledCapture().samples, expectedPcm("short_0"), 1));
}

// Requests in quick succession meet the thread at every point of its work: each
// must leave one sound playing or none, never a thread or a device behind.
TEST_F(PlayerTest, RapidRequestsLeaveNothingBehind) {
    int32_t effects = entryOf("JovSetupDJFX.jov");
    int32_t shortTone = entryOf("short.jov");
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        ASSERT_EQ(0, player::play(payload(), effects, 1, 0, 2));
        Sleep(i % 5 * 4);
        ASSERT_EQ(0, player::play(payload(), i % 2 ? shortTone : effects, i % 2 ? 0 : 2, 1, 2));
        Sleep(i % 7 * 15);
        player::stop();
        ASSERT_TRUE(released());
    }
}

TEST_F(PlayerTest, FlagsDecideWhetherARequestReplacesTheSound) {
    const struct {
        uint32_t playingFlags;
        uint32_t requestFlags;
        int answer;
    } cases[] = {
        {2, 2, 0},                                    // an effect replaces an effect
        {2, 2 | player::PLAY_IF_IDLE, 1},             // only when idle: refused
        {18, 2, 1},                                   // the jingle can't be interrupted
        {18, 18, 1},
        {2 | player::PLAY_IF_IDLE, 2, 0},             // the flag binds the request only
    };
    int32_t effects = entryOf("JovSetupDJFX.jov");
    for (const auto& c : cases) {
        SCOPED_TRACE("playing flags " + std::to_string(c.playingFlags) + ", request flags " +
                     std::to_string(c.requestFlags));
        ASSERT_EQ(0, player::play(payload(), effects, 1, 0, c.playingFlags));
        const AlbumTrack* before = soundPlayer.track;
        EXPECT_EQ(c.answer, player::play(payload(), effects, 2, 1, c.requestFlags));
        ASSERT_TRUE(player::isPlaying());
        ASSERT_NE(nullptr, soundPlayer.track);
        EXPECT_EQ(c.answer ? 1 : 2, soundPlayer.track->track);
        if (c.answer) {
            EXPECT_EQ(before, soundPlayer.track);
        }
        player::stop();
    }
}

TEST_F(PlayerTest, JingleRefusesCuesUntilItHasEnded) {
    int32_t effects = entryOf("JovSetupDJFX.jov");
    ASSERT_EQ(0, player::play(payload(), entryOf("JL_sig-b.jov"), 0, 1, 18));
    EXPECT_EQ(1, player::play(payload(), effects, 2, 1, 2));
    Sleep(300);
    EXPECT_EQ(1, player::play(payload(), effects, 1, 0, 2));
    ASSERT_TRUE(waitUntilIdle(15000));
    // The refused cues left the jingle whole.
    EXPECT_TRUE(holdsPasses(settledCapture().samples, expectedPcm("signature_0"), 1));
    clearCapture();
    ASSERT_EQ(0, player::play(payload(), effects, 2, 1, 2));
    ASSERT_TRUE(waitUntilIdle(15000));
    EXPECT_TRUE(holdsPasses(settledCapture().samples, expectedPcm("effects_2"), 1));
}

TEST_F(PlayerTest, UnplayableRequestsFailAfterStoppingTheSound) {
    const struct {
        const char* what;
        int32_t entry;
        uint16_t track;
    } cases[] = {
        {"no such entry", -1, 0},
        {"an entry past the directory", 1000, 0},
        {"a deflated album", entryOf("deflated.jov"), 0},
        {"an entry that is no album", entryOf("notes.txt"), 0},
        {"a track the album lacks", entryOf("JovSetupDJFX.jov"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, player::play(payload(), entryOf("JovSetupDJFX.jov"), 1, 0, 2));
        EXPECT_EQ(1, player::play(payload(), c.entry, c.track, 1, 2));
        EXPECT_TRUE(released());
    }
}

TEST_F(PlayerTest, ShutdownStopsTheSoundFirst) {
    ASSERT_EQ(0, player::play(payload(), entryOf("JovSetupDJFX.jov"), 1, 0, 2));
    Sleep(200);
    player::shutdown();
    EXPECT_TRUE(released());
    EXPECT_EQ(0, soundPlayer.initialised);
    EXPECT_EQ(nullptr, soundPlayer.bufferBlock);
    EXPECT_EQ(nullptr, soundPlayer.wakeEvent);
    EXPECT_EQ(1, player::play(payload(), entryOf("short.jov"), 0, 1, 2));
}

// The playback thread, as its first device call sees it, so that the test can tell
// when the thread itself has gone: it still runs for a moment after it has said that
// it is done, and uses the player's events and lock until then.
HANDLE noticedThread;
bool openFails;

MMRESULT WINAPI noticingOpen(LPHWAVEOUT d, UINT id, LPCWAVEFORMATEX f, DWORD_PTR cb, DWORD_PTR i, DWORD fl) {
    noticedThread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    return openFails ? MMSYSERR_NOMEM : realWave->open(d, id, f, cb, i, fl);
}

TEST_F(PlayerTest, StopAndShutdownReturnOnlyOnceTheThreadHasEnded) {
    const struct {
        const char* what;
        bool openFails;
        bool shutdown;
    } cases[] = {
        {"a sound stopped", false, false},
        {"a sound shut down", false, true},
        {"a failed open, then shut down", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int proving = 0;
        // The thread's last moments are short: many rounds meet them.
        for (int round = 0; round < 40; ++round) {
            ASSERT_EQ(0, player::init());
            realWave = soundPlayer.wave;
            traced = *realWave;
            traced.open = noticingOpen;
            soundPlayer.wave = &traced;
            openFails = c.openFails;
            noticedThread = nullptr;
            EXPECT_EQ(c.openFails ? 1 : 0, player::play(payload(), entryOf("short.jov"), 0, 1, 2));
            if (c.shutdown) player::shutdown();
            else player::stop();
            ASSERT_NE(nullptr, noticedThread);
            DWORD state = WaitForSingleObject(noticedThread, 0);
            soundPlayer.wave = realWave;
            if (soundPlayer.gaveUp) {
                // On a loaded machine the device outlasted a wait: the player gave it up
                // and may return first, as it must. The round proves nothing; the next
                // one starts once the thread has gone.
                player::shutdown();
                ASSERT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(noticedThread, 10000));
                CloseHandle(noticedThread);
                continue;
            }
            CloseHandle(noticedThread);
            ++proving;
            ASSERT_EQ((DWORD)WAIT_OBJECT_0, state) << "the thread still ran in round " << round;
            if (c.shutdown) {
                EXPECT_EQ(nullptr, soundPlayer.bufferBlock);
            }
        }
        EXPECT_GT(proving, 0) << "every round gave the device up";
    }
}

TEST(PlayerLifecycle, UninitialisedPlayerRefusesEverything) {
    int32_t effects = entryOf("JovSetupDJFX.jov");
    ASSERT_GE(effects, 0);
    EXPECT_EQ(1, player::play(payload(), effects, 2, 1, 2));
    player::stop();
    player::shutdown();
    ASSERT_EQ(0, player::init());
    ASSERT_EQ(0, player::init());  // a second init keeps the first one's lock and buffers
    player::shutdown();
    EXPECT_EQ(1, player::play(payload(), effects, 2, 1, 2));
    EXPECT_FALSE(player::isPlaying());
}

// A device that stalls at one of its calls, as one whose output is never drained
// does: the call blocks until the test lets it go. The wizard's thread must get
// through every request within a second in all, and the run then goes on silently.
HANDLE stallGate;  // manual reset: set to let the stalled call go on
LONG slowFailMs;   // for the open that fails after this long

MMRESULT WINAPI stalledOpen(LPHWAVEOUT d, UINT id, LPCWAVEFORMATEX f, DWORD_PTR cb, DWORD_PTR i, DWORD fl) {
    WaitForSingleObject(stallGate, INFINITE);
    return realWave->open(d, id, f, cb, i, fl);
}
MMRESULT WINAPI slowFailingOpen(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD) {
    Sleep(slowFailMs);
    return MMSYSERR_NOMEM;
}
MMRESULT WINAPI stalledWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    WaitForSingleObject(stallGate, INFINITE);
    return realWave->write(device, header, size);
}
MMRESULT WINAPI stalledPause(HWAVEOUT device) {
    WaitForSingleObject(stallGate, INFINITE);
    return realWave->pause(device);
}

TEST(StalledDevice, EveryRequestReturnsWithinASecondInAll) {
    ASSERT_TRUE(captureAvailable()) << "run with JOV_CAPTURE naming the ALSA capture file";
    const struct {
        const char* what;
        int stalledCall;  // 0 open, 1 write, 2 pause, 3 an open that fails slowly
        int firstAnswer;
    } cases[] = {
        {"the open never returns", 0, 1},
        {"buffers are never taken", 1, 0},
        {"the pause that ends a sound never returns", 2, 0},
        {"every open fails after 300 ms", 3, 1},
    };
    int32_t effects = entryOf("JovSetupDJFX.jov");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, player::init());
        stallGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        realWave = soundPlayer.wave;
        traced = *realWave;
        if (c.stalledCall == 0) traced.open = stalledOpen;
        if (c.stalledCall == 1) traced.write = stalledWrite;
        if (c.stalledCall == 2) traced.pause = stalledPause;
        if (c.stalledCall == 3) {
            slowFailMs = 300;
            traced.open = slowFailingOpen;
        }
        soundPlayer.wave = &traced;

        // The wizard's calls of a whole run, the jingle, the pages' cues and the end,
        // with time between them for the thread to reach the stalled call.
        DWORD spent = 0;
        int32_t cues[][3] = {{entryOf("JL_sig-b.jov"), 0, 1}, {effects, 1, 0}, {effects, 2, 1}};
        for (int call = 0; call < 17; ++call) {
            const int32_t* cue = cues[call == 0 ? 0 : 1 + call % 2];
            DWORD start = GetTickCount();
            int answer = player::play(payload(), cue[0], (uint16_t)cue[1], cue[2], 2);
            spent += GetTickCount() - start;
            if (call == 0) {
                EXPECT_EQ(c.firstAnswer, answer);
            }
            Sleep(40);
        }
        DWORD start = GetTickCount();
        player::stop();
        player::shutdown();
        spent += GetTickCount() - start;
        EXPECT_LT(spent, 1300u);  // the second in all, and the ticks' coarse grain
        EXPECT_EQ(1, soundPlayer.gaveUp);
        EXPECT_EQ(0, soundPlayer.initialised);

        // Let go, the stuck thread closes its sound and ends; then all is released.
        SetEvent(stallGate);
        if (soundPlayer.thread) {
            EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(soundPlayer.thread, 5000));
        }
        EXPECT_TRUE(released());
        player::shutdown();
        EXPECT_EQ(nullptr, soundPlayer.bufferBlock);
        soundPlayer.wave = realWave;
        CloseHandle(stallGate);
    }
}

// Run with an ALSA configuration that offers no device: waveOutOpen fails.
TEST(NoDevice, PlayFailsSilentlyAndTheSetupGoesOn) {
    ASSERT_EQ(0u, waveOutGetNumDevs()) << "run with an ALSA configuration without devices";
    ASSERT_EQ(0, player::init());
    const struct {
        const char* album;
        uint16_t track;
        int32_t repeat;
        uint32_t flags;
    } cues[] = {
        {"JL_sig-b.jov", 0, 1, 18},
        {"JovSetupDJFX.jov", 2, 1, 2},
        {"JovSetupDJFX.jov", 1, 0, 2},
    };
    for (const auto& c : cues) {
        SCOPED_TRACE(c.album);
        DWORD start = GetTickCount();
        EXPECT_EQ(1, player::play(payload(), entryOf(c.album), c.track, c.repeat, c.flags));
        EXPECT_LT(GetTickCount() - start, 2000u);
        EXPECT_FALSE(player::isPlaying());
        EXPECT_EQ(nullptr, soundPlayer.device);
        EXPECT_EQ(nullptr, soundPlayer.track);
        EXPECT_EQ(nullptr, soundPlayer.album);
    }
    player::stop();
    player::shutdown();
}

}  // namespace
