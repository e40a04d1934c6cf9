#include "tools/payload_check_report.h"
#include <stdio.h>
#include "generic/payload_check.h"

int reportPayloadCheck(const char* label, const PayloadArchive& archive, int script,
                       const std::vector<int>* lines, unsigned flags) {
    int refused = 0;
    for (const CheckFinding& f : checkPayload(archive, script, flags)) {
        refused |= !f.warning;
        const char* kind = f.warning ? "warning: " : "";
        if (lines && f.entry >= 0 && (size_t)f.entry < lines->size())
            fprintf(stderr, "%s:%d: %s%s\n", label, (*lines)[f.entry], kind, f.text.c_str());
        else
            fprintf(stderr, "%s: %s%s\n", label, kind, f.text.c_str());
    }
    return refused;
}
