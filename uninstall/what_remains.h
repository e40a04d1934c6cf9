// When something of the product stays after an uninstall (a file in use, a key that
// refused), the Uninstall entry stays too, with a log of exactly what remains, so that
// the next run finishes the job.
#pragma once
#include <stdint.h>
#include "install/install_log.h"
#include "uninstall/removal_plan.h"

// The record a step was planned from; null for the steps the uninstaller adds itself
// (the log, the digest value).
const LogRecord* stepRecord(const LogRecords& log, const RemovalStep& step);

// The text of the log of what remains into out (created here): the log's header, then,
// in their order, the records of the plan's steps i with stays[i]. 0, or 1 when memory
// ran out (out then uncreated).
int remainingLogText(const LogRecords& log, const RemovalPlan& plan, const bool* stays, InstallLog* out);

// Windows: writes that log over the log file, through a temporary file beside it, and
// gives the Uninstall entry its digest. 0, or 1 when it could not: the log and the
// digest that were there stay as they were, and still serve the next run.
int keepWhatRemains(const LogRecords& log, const RemovalPlan& plan, const bool* stays, const RemovalContext& context);
