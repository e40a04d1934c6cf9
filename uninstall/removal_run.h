// Carrying a removal plan out so that nothing is given up while anything of the product
// stays. The install log and the Uninstall entry go last, and only once every other
// step removed what it names. A file that another program holds is named and retried
// at the user's word; under /quiet, files at or below the installation folder are left
// to Windows to delete at the next restart. When anything else stays, the entry stays
// and the log is rewritten to hold exactly what remains, so that the next run finishes.
#pragma once
#include <windows.h>
#include "uninstall/removal_plan.h"
#include "uninstall/removal_report.h"

enum {
    StepDeferred = 100,  // not carried out: waits until nothing else stays
    StepAtRestart,       // Windows deletes it at the next restart
};

struct RemovalRun {
    const LogRecords* log;
    const RemovalPlan* plan;
    const RemovalContext* context;
    int quiet;
    const char* accountPath;  // the /LOG= account; "" none
    int* outcomes;            // per step of the plan: a StepOutcome or the two above
    unsigned long* errors;    // per step: the system's error code when it failed
    RemovalReport report;  // what stayed, once the run is over
    int keptEntry;         // the entry and the log of what remains stayed
};

// Carries the plan out; the progress window shows when it takes long, under caption.
// The account names every step that left something: the step, the file or key and,
// for a failure, the system's own text of why.
// ExitDone, ExitFailed (something stays; the entry and the log of it stay, or something
// was left alone by the rules), ExitRestartNeeded (all gone but files deleted at the
// next restart), or ExitUnreadable when memory ran out before anything was done.
int carryOutRemoval(RemovalRun* run, HINSTANCE instance, const char* caption);
void freeRemovalRun(RemovalRun* run);
