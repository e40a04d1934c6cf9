// The install benchmark's product: the demo product's script, timed from inside the
// process. At exit it writes to C:\jov_bench.txt the engine's time (from the integrity
// event to the installed message, or to the end of an unattended run) and its three
// phases (the check's verdict, the copy, shortcuts, registry and log), the whole run
// (start-up to shut-down) and the peak memory, which bench/install/run.sh compares
// with NSIS's.
#define ProductScript demoProductScript
#include "products/demo_script.cpp"
#undef ProductScript
#include <psapi.h>
#include <stdio.h>

static LARGE_INTEGER startedAt, engineStartAt, copyStartAt, changesStartAt, engineEndAt;

static double millisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

static void writeTimes(const LARGE_INTEGER& now) {
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    FILE* out = fopen("C:\\jov_bench.txt", "w");
    if (!out) return;
    fprintf(out, "engine_ms %.1f\ncheck_ms %.1f\ncopy_ms %.1f\nchanges_ms %.1f\nwhole_ms %.1f\n"
            "peak_working_set %lu\npeak_private %lu\n",
            millisecondsBetween(engineStartAt, engineEndAt), millisecondsBetween(engineStartAt, copyStartAt),
            millisecondsBetween(copyStartAt, changesStartAt), millisecondsBetween(changesStartAt, engineEndAt),
            millisecondsBetween(startedAt, now),
            static_cast<unsigned long>(memory.PeakWorkingSetSize),
            static_cast<unsigned long>(memory.PeakPagefileUsage));
    fclose(out);
}

int32_t ProductScript(uint32_t code, uint32_t action, uintptr_t detail) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (code == EVENT_STARTUP) startedAt = now;
    if (code == EVENT_INTEGRITY_CHECK) engineStartAt = now;
    if (code == EVENT_COPY_FILES) copyStartAt = now;
    if (code == EVENT_SYSTEM_CHANGES) changesStartAt = now;
    if (code == 4 && action == PAGE_ACTION_INSTALLED) engineEndAt = now;
    int32_t answer = demoProductScript(code, action, detail);
    if (code == EVENT_SHUTDOWN) {
        if (!engineEndAt.QuadPart) engineEndAt = now;
        writeTimes(now);
    }
    return answer;
}
