// The install benchmark's product: the demo product's script, timed from inside the
// process. At exit it writes to C:\jov_bench.txt the engine's time (from the integrity
// event to the installed message, or to the end of an unattended run), its phases, the
// whole run (start-up to shut-down) with the steps around the engine, and the peak
// memory, which bench/install/run.sh compares with NSIS's.
#define ProductScript demoProductScript
#include "products/demo_script.cpp"
#undef ProductScript
#include <psapi.h>
#include <stdio.h>

// Moments of the run, in the order they come.
enum Moment {
    LOADED,          // the program's static data is set up, before WinMain
    STARTED,         // the startup event: the process has loaded and the state is set up
    OPENED,          // the payload-opened event answered: script, backgrounds, sounds
    ENGINE_START,    // the integrity event
    COPY_START,      // the check's verdict is in
    CHANGES_START,   // the copy is done
    CHANGES_END,     // shortcuts and registry done; log, journal and clean-up follow
    ENGINE_END,      // the installed message (or the shut-down of an unattended run)
    SHUTDOWN,
    MOMENTS
};
static LARGE_INTEGER at[MOMENTS];

static void mark(Moment m) { QueryPerformanceCounter(&at[m]); }

static double millisecondsBetween(Moment from, Moment to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(at[to].QuadPart - at[from].QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

static uint64_t fileTimeValue(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// From the process's creation to now, in ms: what loading the program cost.
static double millisecondsSinceCreation() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    GetSystemTimeAsFileTime(&now);
    return static_cast<double>(fileTimeValue(now) - fileTimeValue(created)) / 10000.0;
}

static double launchMs, loadMs;

// Runs as the program's statics are made, before WinMain.
[[maybe_unused]] static const bool loadNoted = [] {
    mark(LOADED);
    loadMs = millisecondsSinceCreation();
    return true;
}();

static void writeTimes() {
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    FILE* out = fopen("C:\\jov_bench.txt", "w");
    if (!out) return;
    fprintf(out, "engine_ms %.1f\ncheck_ms %.1f\ncopy_ms %.1f\nchanges_ms %.1f\nwhole_ms %.1f\n"
            "load_ms %.1f\nlaunch_ms %.1f\nopen_ms %.1f\nbefore_engine_ms %.1f\nlinks_registry_ms %.1f\nlog_journal_ms %.1f\n"
            "peak_working_set %lu\npeak_private %lu\n",
            millisecondsBetween(ENGINE_START, ENGINE_END), millisecondsBetween(ENGINE_START, COPY_START),
            millisecondsBetween(COPY_START, CHANGES_START), millisecondsBetween(CHANGES_START, ENGINE_END), millisecondsBetween(STARTED, SHUTDOWN),
            loadMs, launchMs, millisecondsBetween(STARTED, OPENED), millisecondsBetween(OPENED, ENGINE_START),
            millisecondsBetween(CHANGES_START, CHANGES_END), millisecondsBetween(CHANGES_END, ENGINE_END),
            static_cast<unsigned long>(memory.PeakWorkingSetSize),
            static_cast<unsigned long>(memory.PeakPagefileUsage));
    fclose(out);
}


int32_t ProductScript(uint32_t code, uint32_t action, uintptr_t detail) {
    if (code == EVENT_STARTUP) {
        mark(STARTED);
        launchMs = millisecondsSinceCreation();
    }
    if (code == EVENT_INTEGRITY_CHECK) mark(ENGINE_START);
    if (code == EVENT_COPY_FILES) mark(COPY_START);
    if (code == EVENT_SYSTEM_CHANGES) mark(CHANGES_START);
    if (code == 4 && action == PAGE_ACTION_INSTALLED) mark(ENGINE_END);
    int32_t answer = demoProductScript(code, action, detail);
    if (code == EVENT_PAYLOAD_OPENED) mark(OPENED);
    if (code == EVENT_SYSTEM_CHANGES) mark(CHANGES_END);
    if (code == EVENT_SHUTDOWN) {
        mark(SHUTDOWN);
        if (!at[ENGINE_END].QuadPart) at[ENGINE_END] = at[SHUTDOWN];
        writeTimes();
    }
    return answer;
}
