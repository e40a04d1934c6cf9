// The name rules applied to a whole archive before anything is installed from it: the
// setup's verdict, which `jov check` and `jov verify` give in the same words.
#pragma once
#include <stdint.h>
#include "payload/payload_reader.h"

// Checks every entry by what it is: a property name ("?..."); in the link stage (the
// one "?MakeLinks" of controlStage names), a link name with its program; anywhere else
// a relative path. The stage 0 texts that become registry keys (?Company, ?Desc and the
// version parts) and the main program (?MainEXE) are judged by their values. -1 when
// every entry keeps the rules, else the index of the first that does not (a link whose
// command cannot be read counts as one), with why (when given) saying what is wrong.
int32_t firstBadEntryName(const PayloadArchive& archive, int32_t controlStage, const char** why = nullptr);
