#include "uninstall/plan_run.h"
#include <stdlib.h>
#include <algorithm>
#include <atomic>
#include <new>
#include "common/worker_threads.h"

namespace {

const int NOT_YET = -1;

struct Run {
    const RemovalPlan* plan;
    const PlanRunner* runner;
    uint32_t* ahead;  // places of the steps any thread may carry out, in the plan's order
    uint32_t aheadCount;
    std::atomic<uint32_t> next;  // the next of ahead to claim
    std::atomic<int>* outcomes;  // of each step; NOT_YET until it is carried out
};

bool isFileStep(const RemovalStep& step) { return step.action == RemoveFile || step.action == RemoveShortcut; }

// Claims and carries out the next step of ahead; false when none is left.
bool carryOutNext(Run* run) {
    uint32_t k = run->next++;
    if (k >= run->aheadCount) return false;
    uint32_t place = run->ahead[k];
    run->outcomes[place] = run->runner->carryOut(run->plan->steps[place], run->runner->context);
    return true;
}

void help(void* context) {
    Run* run = static_cast<Run*>(context);
    while (carryOutNext(run)) {
    }
}

// The calling thread's part: the plan in order, settling each step; while a step that
// another thread claimed is still under way, it takes on further ones itself.
void walk(void* context) {
    Run* run = static_cast<Run*>(context);
    const PlanRunner& runner = *run->runner;
    uint32_t k = 0;
    for (uint32_t i = 0; i < run->plan->stepCount; i++) {
        int outcome;
        if (k < run->aheadCount && run->ahead[k] == i) {
            k++;
            while ((outcome = run->outcomes[i]) == NOT_YET)
                if (!carryOutNext(run)) pauseBriefly();
        } else {
            outcome = runner.carryOut(run->plan->steps[i], runner.context);
        }
        runner.settled(i, outcome, runner.context);
    }
}

// Marks every file step whose path an earlier file step names too (ignoring case):
// two removals of one file must not race, so the later one waits its turn.
bool markRepeatedFiles(const RemovalPlan& plan, bool* repeated) {
    uint32_t files = 0;
    for (uint32_t i = 0; i < plan.stepCount; i++) files += isFileStep(plan.steps[i]);
    uint32_t* byPath = static_cast<uint32_t*>(malloc((files ? files : 1) * sizeof(uint32_t)));
    if (!byPath) return false;
    files = 0;
    for (uint32_t i = 0; i < plan.stepCount; i++)
        if (isFileStep(plan.steps[i])) byPath[files++] = i;
    std::sort(byPath, byPath + files, [&plan](uint32_t a, uint32_t b) {
        int order = compareStepPaths(plan.steps[a], plan.steps[b]);
        return order ? order < 0 : a < b;
    });
    for (uint32_t j = 1; j < files; j++)
        repeated[byPath[j]] = compareStepPaths(plan.steps[byPath[j - 1]], plan.steps[byPath[j]]) == 0;
    free(byPath);
    return true;
}

}  // namespace

void runRemovalPlan(const RemovalPlan& plan, unsigned threads, const PlanRunner& runner) {
    Run run;
    run.plan = &plan;
    run.runner = &runner;
    run.ahead = nullptr;
    run.aheadCount = 0;
    run.next = 0;
    uint32_t n = plan.stepCount ? plan.stepCount : 1;
    run.outcomes = threads > 1 ? static_cast<std::atomic<int>*>(malloc(n * sizeof(std::atomic<int>))) : nullptr;
    bool* repeated = run.outcomes ? static_cast<bool*>(calloc(n, sizeof(bool))) : nullptr;
    if (repeated && markRepeatedFiles(plan, repeated)) run.ahead = static_cast<uint32_t*>(malloc(n * sizeof(uint32_t)));
    if (run.ahead) {
        for (uint32_t i = 0; i < plan.stepCount; i++) {
            new (&run.outcomes[i]) std::atomic<int>(NOT_YET);
            if (isFileStep(plan.steps[i]) && !repeated[i]) run.ahead[run.aheadCount++] = i;
        }
    }
    free(repeated);
    unsigned helpers = threads > 1 && run.aheadCount > 1 ? threads - 1 : 0;
    runBeside(helpers, help, walk, &run);
    free(run.ahead);
    free(run.outcomes);
}
