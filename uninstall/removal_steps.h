// Carrying out one step of a removal plan on this machine.
#pragma once
#include "uninstall/removal_plan.h"

enum StepOutcome {
    StepRemoved,       // removed, or already gone
    StepKeptNotEmpty,  // a folder or key that still holds something
    StepFailed,
    StepThroughLink,   // not touched: a folder on the way is a link
};

int carryOutStep(const RemovalStep& step);
