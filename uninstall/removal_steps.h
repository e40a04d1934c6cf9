// Carrying out one step of a removal plan on this machine.
#pragma once
#include "uninstall/removal_plan.h"

enum StepOutcome {
    StepRemoved,       // removed, or already gone
    StepKeptNotEmpty,  // a folder or key that still holds something
    StepFailed,
};

int carryOutStep(const RemovalStep& step);
