// Carrying a plan out on several threads: files go ahead on any thread, yet every other
// step, and a file named twice, still sees everything before it done, and the outcomes
// are settled on the calling thread in the plan's order.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <string.h>
#include <atomic>
#include <string>
#include <vector>
#include "uninstall/plan_run.h"

namespace {

struct Recorder {
    const RemovalPlan* plan;
    pthread_t caller;
    std::vector<std::atomic<int>> finished;  // 1 once a step's carrying out has ended
    std::atomic<int> inFlight{0}, mostInFlight{0}, carriedOut{0};
    std::vector<uint32_t> settledOrder;
    std::vector<int> settledOutcomes;
    std::vector<std::string> faults;  // written by the calling thread only
    std::atomic<int> orderBroken{0}, offCaller{0};
    bool waitForCompany = false;  // a file step waits (boundedly) until another runs beside it

    explicit Recorder(const RemovalPlan& p) : plan(&p), caller(pthread_self()), finished(p.stepCount) {}
};

bool isFile(const RemovalStep& s) { return s.action == RemoveFile || s.action == RemoveShortcut; }

int carryOut(const RemovalStep& step, void* context) {
    Recorder* r = static_cast<Recorder*>(context);
    uint32_t index = static_cast<uint32_t>(&step - r->plan->steps);
    int now = ++r->inFlight;
    for (int most = r->mostInFlight; now > most && !r->mostInFlight.compare_exchange_weak(most, now);) {
    }
    if (!pthread_equal(pthread_self(), r->caller)) r->offCaller++;
    // What must be done before this step starts: everything before it for a step that is
    // not a file, and an earlier step naming the same file.
    for (uint32_t j = 0; j < index; j++) {
        bool needed = !isFile(step) || compareStepPaths(r->plan->steps[j], step) == 0;
        if (needed && !r->finished[j]) r->orderBroken++;
    }
    if (r->waitForCompany && isFile(step))
        for (int spins = 0; spins < 2000 && r->mostInFlight < 2; spins++) sched_yield();
    // The first of a file named twice lingers, so that the second would start meanwhile
    // if nothing held it back.
    if (r->waitForCompany && strstr(step.path, "Twice"))
        for (int spins = 0; spins < 20000; spins++) sched_yield();
    r->carriedOut++;
    r->finished[index] = 1;
    r->inFlight--;
    return static_cast<int>(index % 3);  // an outcome of its own for each step
}

void settled(uint32_t index, int outcome, void* context) {
    Recorder* r = static_cast<Recorder*>(context);
    if (!pthread_equal(pthread_self(), r->caller)) r->faults.push_back("settled off the calling thread");
    if (!r->finished[index]) r->faults.push_back("settled before it was carried out");
    r->settledOrder.push_back(index);
    r->settledOutcomes.push_back(outcome);
}

// Files in two folders, the folders after them, a value, a file named twice in
// different case and the log, as a planner would order them.
struct Fixture {
    std::vector<std::string> paths;
    std::vector<RemovalStep> steps;
    RemovalPlan plan{};

    Fixture() {
        struct {
            int action;
            const char* path;
        } const rows[] = {
            {RemoveValue, "HKLM\\Software\\Jov\\Jov Test\\1.0"},
            {RemoveShortcut, "C:\\Menu\\Jov Test\\Jov Test.lnk"},
            {RemoveFolder, "C:\\Menu\\Jov Test"},
            {RemoveFile, "C:\\Jov\\Sub\\a.txt"},
            {RemoveFile, "C:\\Jov\\Sub\\b.txt"},
            {RemoveFile, "C:\\Jov\\Twice.txt"},
            {RemoveFile, "C:\\Jov\\Sub\\c.txt"},
            {RemoveFolder, "C:\\Jov\\Sub\\"},
            {RemoveFile, "C:\\Jov\\d.txt"},
            {RemoveFile, "c:\\jov\\TWICE.TXT"},
            {RemoveFile, "C:\\Jov\\e.txt"},
            {RemoveLog, "C:\\Jov\\Jov Test.jsi"},
            {RemoveFolder, "C:\\Jov"},
            {RemoveKey, "HKLM\\Software\\Jov\\Jov Test"},
        };
        for (int copy = 0; copy < 20; copy++)
            for (const auto& row : rows) paths.push_back(std::string(row.path) + (copy ? std::to_string(copy) : ""));
        size_t k = 0;
        for (int copy = 0; copy < 20; copy++)
            for (const auto& row : rows) steps.push_back(RemovalStep{row.action, paths[k].c_str(), static_cast<uint32_t>(paths[k].size()), ""}), k++;
        plan.steps = steps.data();
        plan.stepCount = static_cast<uint32_t>(steps.size());
    }
};

TEST(PlanRun, EveryStepOnceOutcomesSettledInOrderAndOrderKeptWhereItMatters) {
    for (unsigned threads : {1u, 2u, 4u, 9u}) {
        SCOPED_TRACE(threads);
        Fixture f;
        Recorder r(f.plan);
        r.waitForCompany = threads > 1;
        runRemovalPlan(f.plan, threads, PlanRunner{carryOut, settled, &r});
        EXPECT_EQ(static_cast<int>(f.plan.stepCount), r.carriedOut.load());
        ASSERT_EQ(f.plan.stepCount, r.settledOrder.size());
        for (uint32_t i = 0; i < f.plan.stepCount; i++) {
            EXPECT_EQ(i, r.settledOrder[i]);
            EXPECT_EQ(static_cast<int>(i % 3), r.settledOutcomes[i]);
        }
        EXPECT_EQ(0, r.orderBroken.load());
        EXPECT_TRUE(r.faults.empty()) << r.faults.front();
        if (threads == 1) {
            EXPECT_EQ(0, r.offCaller.load());
            EXPECT_EQ(1, r.mostInFlight.load());
        } else {
            EXPECT_GE(r.mostInFlight.load(), 2) << "files were never removed side by side";
        }
    }
}

TEST(PlanRun, AnEmptyPlanSettlesNothing) {
    RemovalPlan plan{};
    Recorder r(plan);
    runRemovalPlan(plan, 4, PlanRunner{carryOut, settled, &r});
    EXPECT_TRUE(r.settledOrder.empty());
}

}  // namespace
