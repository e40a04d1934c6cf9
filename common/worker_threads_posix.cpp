/*
 * Runs one job on POSIX threads beside the calling thread, which does its own part and then joins
 * the helpers.
 */
#include "common/worker_threads.h"
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

enum { MOST_THREADS = 64 };

struct Job {
    void (*body)(void*);
    void* context;
};

static void* runJob(void* job) {
    static_cast<Job*>(job)->body(static_cast<Job*>(job)->context);
    return nullptr;
}

// The processors this process may run on, which taskset or a container may limit.
unsigned processorCount() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return (unsigned)CPU_COUNT(&allowed);
    // Serves when the affinity mask cannot be read, for instance because the kernel's mask is
    // larger than cpu_set_t.
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (unsigned)n : 1;
}

void runBeside(unsigned helpers, void (*helper)(void*), void (*own)(void*), void* context) {
    // The helpers read job from this stack frame, so the function must not return before it has
    // joined them.
    Job job = {helper, context};
    pthread_t threads[MOST_THREADS];
    unsigned started = 0;
    while (started < helpers && started < MOST_THREADS &&
           pthread_create(&threads[started], nullptr, runJob, &job) == 0)
        started++;
    own(context);
    for (unsigned i = 0; i < started; i++) pthread_join(threads[i], nullptr);
}

void runOnThreads(unsigned count, void (*body)(void*), void* context) {
    // The caller is one of the count: 4 starts 3 helpers. Without the test a count of 0 would wrap
    // to a huge number.
    runBeside(count ? count - 1 : 0, body, body, context);
}

void pauseBriefly() {
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}
