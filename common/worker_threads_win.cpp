#include "common/worker_threads.h"
#include <windows.h>

enum { MOST_THREADS = MAXIMUM_WAIT_OBJECTS };

struct Job {
    void (*body)(void*);
    void* context;
};

static DWORD WINAPI runJob(LPVOID job) {
    static_cast<Job*>(job)->body(static_cast<Job*>(job)->context);
    return 0;
}

// The processors this process may run on.
unsigned processorCount() {
    DWORD_PTR mine = 0, system = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &mine, &system))
        for (; mine; mine &= mine - 1) count++;
    if (count) return count;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
}

void runBeside(unsigned helpers, void (*helper)(void*), void (*own)(void*), void* context) {
    Job job = {helper, context};
    HANDLE threads[MOST_THREADS];
    DWORD started = 0;
    // Helpers run at the caller's priority, so that a check started at the lowest
    // priority stays out of the wizard's way as a whole.
    int priority = GetThreadPriority(GetCurrentThread());
    while (started < helpers && started < MOST_THREADS) {
        HANDLE thread = CreateThread(nullptr, 0, runJob, &job, CREATE_SUSPENDED, nullptr);
        if (!thread) break;
        SetThreadPriority(thread, priority);
        ResumeThread(thread);
        threads[started++] = thread;
    }
    own(context);
    if (started) WaitForMultipleObjects(started, threads, TRUE, INFINITE);
    for (DWORD i = 0; i < started; i++) CloseHandle(threads[i]);
}

void runOnThreads(unsigned count, void (*body)(void*), void* context) {
    runBeside(count ? count - 1 : 0, body, body, context);
}

void pauseBriefly() { Sleep(1); }
