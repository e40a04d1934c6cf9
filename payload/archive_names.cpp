/*
 * Walks the directory once in record order, picks a name rule for each entry and stops at the
 * first fault. Contents are read only for links and stage 0 naming properties, and only after
 * their names pass, so other entries cost no decoding.
 */
#include "payload/archive_names.h"
#include "payload/name_rules.h"
#include "payload/payload_format.h"

static const char* linkFault(const PayloadArchive& archive, int32_t index, const char* name) {
    if (const char* fault = linkNameFault(name)) return fault;
    uint32_t size = 0;
    unsigned char* command = readEntry(archive, index, &size, READ_APPEND_NUL, nullptr);
    if (!command) return "the link's command cannot be read";
    // The fault text is used after the command is freed, so it must not point into it.
    const char* fault = linkTargetFault(reinterpret_cast<const char*>(command));
    freeEntryData(command);
    return fault;
}

// What the setup makes of a product property's value: registry keys, or a path below
// the installation folder.
static const char* valueFault(const PayloadArchive& archive, int32_t index, const char* name) {
    if (!isNamingProperty(name)) return nullptr;
    unsigned char* value = readEntry(archive, index, nullptr, READ_APPEND_NUL, nullptr);
    if (!value) return "the value cannot be read";
    const char* fault = propertyValueFault(name, reinterpret_cast<const char*>(value));
    freeEntryData(value);
    return fault;
}

int32_t firstBadEntryName(const PayloadArchive& archive, int32_t controlStage, const char** why) {
    int32_t linkStage = parseStageNumber(propertyText(archive, controlStage, "?MakeLinks"));
    PayloadEntryHeader e;
    DirectoryWalk walk = beginDirectoryWalk(archive);
    for (int32_t i = 0; nextDirectoryRecord(archive, &walk, &e); i++) {
        // The leading ? is tested before the stage, so a property inside the link stage is not
        // judged as a link. A negative linkStage means no link stage; cast unsigned, -1 would
        // match stage 0xFFFFFFFF.
        const char* fault = e.name[0] == '?' ? propertyNameFault(e.name)
                            : linkStage >= 0 && e.stage == (uint32_t)linkStage ? linkFault(archive, i, e.name)
                                                                               : entryNameFault(e.name);
        if (!fault && e.stage == 0 && e.name[0] == '?') fault = valueFault(archive, i, e.name);
        if (fault) {
            if (why) *why = fault;
            return i;
        }
    }
    return -1;
}
