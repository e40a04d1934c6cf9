// The payload check as the tool commands print it.
#pragma once
#include <vector>
#include "payload/payload_reader.h"

// Prints every finding of checkPayload on stderr, one a line: "LABEL:LINE: text" when
// lines (each entry's manifest line) names one, else "LABEL: text"; warnings read
// "warning: text". Answers 1 when a finding refuses the payload, else 0.
int reportPayloadCheck(const char* label, const PayloadArchive& archive, int script,
                       const std::vector<int>* lines, unsigned flags = 0);
