/*
 * Walks the archive's directory once and stops at the first entry whose name breaks the rule for
 * its kind, reading content only for link entries.
 */
#include "payload/archive_names.h"
#include "payload/name_rules.h"
#include "payload/payload_format.h"

// The name is tested first, so a bad one costs no read; the appended NUL lets the command be
// parsed as a string.
static int linkFault(const PayloadArchive& archive, int32_t index, const char* name) {
    if (linkNameFault(name)) return 1;
    uint32_t size = 0;
    unsigned char* command = readEntry(archive, index, &size, READ_APPEND_NUL, nullptr);
    if (!command) return 1;
    int fault = linkTargetFault(reinterpret_cast<const char*>(command)) != nullptr;
    freeEntryData(command);
    return fault;
}

int32_t firstBadEntryName(const PayloadArchive& archive, int32_t controlStage) {
    int32_t linkStage = parseStageNumber(propertyText(archive, controlStage, "?MakeLinks"));
    PayloadEntryHeader e;
    DirectoryWalk walk = beginDirectoryWalk(archive);
    for (int32_t i = 0; nextDirectoryRecord(archive, &walk, &e); i++) {
        // Without the sign test, a negative linkStage would be cast to a huge stage number.
        int fault = e.name[0] == '?'                          ? propertyNameFault(e.name) != nullptr
                    : linkStage >= 0 && e.stage == (uint32_t)linkStage ? linkFault(archive, i, e.name)
                                                              : entryNameFault(e.name) != nullptr;
        if (fault) return i;
    }
    return -1;
}
