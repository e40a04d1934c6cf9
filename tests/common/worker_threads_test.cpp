// The threads that share one job: every runner takes part, and the processor count
// follows what the process may use.
#include <gtest/gtest.h>
#include <sched.h>
#include <atomic>
#include "common/worker_threads.h"

namespace {

struct Shared {
    std::atomic<unsigned> runners{0};
    std::atomic<unsigned> next{0};
    std::atomic<unsigned> done{0};
};

// Takes tasks until none is left, as the archive check does.
void takeTasks(void* context) {
    Shared* shared = static_cast<Shared*>(context);
    shared->runners++;
    while (shared->next++ < 1000) shared->done++;
}

TEST(WorkerThreads, EveryRunnerStartsAndTheWorkIsDoneOnce) {
    for (unsigned count : {1u, 2u, 7u}) {
        Shared shared;
        runOnThreads(count, takeTasks, &shared);
        EXPECT_EQ(count, shared.runners.load()) << count;
        EXPECT_EQ(1000u, shared.done.load()) << count;
    }
}

TEST(WorkerThreads, ProcessorCountFollowsTheAffinity) {
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof saved, &saved));
    EXPECT_EQ(static_cast<unsigned>(CPU_COUNT(&saved)), processorCount());
    int first = 0;
    while (!CPU_ISSET(first, &saved)) first++;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    EXPECT_EQ(1u, processorCount());
    sched_setaffinity(0, sizeof saved, &saved);
}

}  // namespace
