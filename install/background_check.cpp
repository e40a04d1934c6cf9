#include "install/background_check.h"
#include <windows.h>
#include "app/setup_state.h"
#include "common/worker_threads.h"
#include "payload/ahead_store.h"
#include "payload/archive_check.h"

// Only the thread that starts the check and the one that fetches its verdict touch
// this; the event orders everything the check wrote before the fetch reads it. The
// store is shared with the helpers inflating ahead through its atomic states only.
enum { CHECK_IDLE, CHECK_RUNNING };
enum { PROGRESS_POLL_MS = 15 };
// Helpers inflating ahead of the copy: a few outrun one thread's writing.
enum { AHEAD_MOST_HELPERS = 4 };

static volatile LONG state = CHECK_IDLE;
static HANDLE finished;  // manual-reset, set when the verdict is in
static HANDLE helpersEnded;  // manual-reset, set while no helper runs
static volatile LONG shownPosition, shownTotal;
static int passed;
static AheadStore kept;
static unsigned helperCount;
static uint32_t budget;

static void noteProgress(void*, uint32_t position, uint32_t total) {
    InterlockedExchange(&shownTotal, static_cast<LONG>(total));
    InterlockedExchange(&shownPosition, static_cast<LONG>(position));
}

static void showProgress(const ProgressSink* sink) {
    if (sink && sink->report)
        sink->report(sink->context, static_cast<uint32_t>(shownPosition), static_cast<uint32_t>(shownTotal));
}

// Each thread working beside the held contents (the check's, and later the helpers,
// fewer) has its own inflater, input and slice rooms and stack pages, and Wine gives
// every thread about 1 MB of its own besides (985 KB measured for a thread that only
// waits). So the check runs on no more threads than a quarter of the budget pays for,
// and the held contents take the rest.
enum { THREAD_ALLOWANCE = 1024 * 1024 };

static unsigned affordableThreads(uint32_t whole, unsigned wanted) {
    unsigned most = whole / 4 / THREAD_ALLOWANCE;
    return wanted < most ? wanted : most ? most : 1;
}

static uint32_t contentBudget(uint32_t whole, unsigned threads) {
    uint32_t working = static_cast<uint32_t>(threads) * THREAD_ALLOWANCE;
    return whole - (working < whole / 4 ? working : whole / 4);
}

static void runCheck() {
    int32_t first = parseStageNumber(propertyText(payload, setup.controlStage, "?CopyFirst"));
    int32_t last = parseStageNumber(propertyText(payload, setup.controlStage, "?CopyLast"));
    // One processor stays for the wizard and its sounds, and later for the copy.
    unsigned processors = processorCount();
    unsigned others = affordableThreads(budget, processors > 1 ? processors - 1 : 1);
    AheadStore* keep = &kept;
    // Each of the check's threads may be decoding a stream in pieces; the copy comes
    // after, and decodes a pieced entry on as many threads as there are helpers. In the
    // wizard the check runs while the pages are read, and what it keeps is a start; an
    // unattended run copies at once, so its check keeps no LZMA content.
    unsigned most = AHEAD_MOST_HELPERS;
    unsigned copying = processors < most ? processors : most;
    if (first == -1 || last == -1 || openAheadStore(&kept, payload, static_cast<uint32_t>(first),
                                                    static_cast<uint32_t>(last), contentBudget(budget, others),
                                                    others > copying ? others : copying,
                                                    setup.silent ? LEAVE_ALL_LZMA : LEAVE_UNKEPT_LZMA))
        keep = nullptr;
    ProgressSink sink = {noteProgress, nullptr};
    ArchiveCheck check;
    passed = checkArchiveKeeping(payload, &sink, &check, keep, others);
    // The helpers are not held to the check's threads: what they hold stays within the
    // same budget, and decoding LZMA is slow enough to need them all.
    helperCount = !keep || processors == 1 ? 0 : processors - 1 < most ? processors - 1 : most;
}

// The check and the helpers run at the lowest priority, so the wizard keeps the
// processor it needs while they use the rest. false when no thread could be started.
static bool startLowestThread(LPTHREAD_START_ROUTINE run) {
    HANDLE thread = CreateThread(nullptr, 0, run, nullptr, CREATE_SUSPENDED, nullptr);
    if (!thread) return false;
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    ResumeThread(thread);
    CloseHandle(thread);
    return true;
}

static DWORD WINAPI helperThread(LPVOID) {
    runOnThreads(helperCount, inflateAhead, &kept);
    SetEvent(helpersEnded);
    return 0;
}

// Once the copy is next, helpers produce ahead of it what the check did not keep; on
// one processor there are none and the copy produces everything itself.
static void startHelpers() {
    if (!helperCount) return;
    if (!helpersEnded) helpersEnded = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (!helpersEnded) return;
    ResetEvent(helpersEnded);
    if (!startLowestThread(helperThread)) SetEvent(helpersEnded);
}

static DWORD WINAPI checkThread(LPVOID) {
    runCheck();
    SetEvent(finished);
    return 0;
}

void startBackgroundCheck(uint32_t keepBudget) {
    // What an earlier check kept goes first, and its helpers end.
    releaseCheckedEntries();
    if (InterlockedCompareExchange(&state, CHECK_RUNNING, CHECK_IDLE) != CHECK_IDLE) return;
    budget = keepBudget;
    shownPosition = 0;
    shownTotal = 1;
    if (!finished) finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (finished) ResetEvent(finished);
    // No thread: the check runs when its verdict is fetched.
    if (!finished || !startLowestThread(checkThread)) InterlockedExchange(&state, CHECK_IDLE);
}

int awaitBackgroundCheck(const ProgressSink* sink) {
    startBackgroundCheck();
    if (state != CHECK_RUNNING) {
        releaseCheckedEntries();
        ArchiveCheck check;
        return checkArchive(payload, sink, &check);
    }
    while (WaitForSingleObject(finished, PROGRESS_POLL_MS) == WAIT_TIMEOUT) showProgress(sink);
    showProgress(sink);
    InterlockedExchange(&state, CHECK_IDLE);
    if (passed) startHelpers();
    return passed;
}

unsigned char* takeCheckedEntry(int32_t index) {
    return state == CHECK_IDLE ? takeAheadContent(&kept, index) : nullptr;
}

void giveBackCheckedEntry(int32_t index, unsigned char* content) {
    giveBackContent(&kept, index, content);
}

int copyMustProve(int32_t index) { return state == CHECK_IDLE && contentLeftToCopy(&kept, index); }

uint32_t startCopyWindow(int32_t index) {
    return state == CHECK_IDLE && kept.states ? startWindow(&kept, index) : 0;
}

int takeCopyWindowNow(uint32_t bytes) { return state == CHECK_IDLE && kept.states && takeWindowNow(&kept, bytes); }

void endCopyWindow(uint32_t bytes) {
    if (bytes) endWindow(&kept, bytes);
}

void releaseCheckedEntries() {
    if (state != CHECK_IDLE) return;
    stopAhead(&kept);
    if (helpersEnded) WaitForSingleObject(helpersEnded, INFINITE);
    closeAheadStore(&kept);
}
