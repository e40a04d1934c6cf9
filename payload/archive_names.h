// The name rules applied to a whole archive before anything is installed from it.
#pragma once
#include <stdint.h>
#include "payload/payload_reader.h"

// Checks every entry by what it is: a property name ("?..."); in the link stage (the
// one "?MakeLinks" of controlStage names), a link name with its program; anywhere else
// a relative path. -1 when every entry keeps the rules, else the index of the first
// that does not (a link whose command cannot be read counts as one).
int32_t firstBadEntryName(const PayloadArchive& archive, int32_t controlStage);
