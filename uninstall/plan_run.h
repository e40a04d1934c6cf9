// Carrying a removal plan out with the removal of files spread over threads, while
// everything that depends on order still sees the plan's order: a file or shortcut
// may be removed ahead of the steps before it, on any thread; every other step, and
// a file that an earlier step names too, is carried out on the calling thread once
// every step before it has been settled.
#pragma once
#include <stdint.h>
#include "uninstall/removal_plan.h"

struct PlanRunner {
    // Carries one step out and answers its StepOutcome; called on any of the threads.
    int (*carryOut)(const RemovalStep& step, void* context);
    // Called on the calling thread for every step in the plan's order, once its
    // outcome is in.
    void (*settled)(uint32_t index, int outcome, void* context);
    void* context;
};

// threads: how many may remove files at once, the caller's among them. With one, or
// when memory is short, every step is carried out on the calling thread in order.
void runRemovalPlan(const RemovalPlan& plan, unsigned threads, const PlanRunner& runner);
