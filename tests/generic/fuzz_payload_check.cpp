// libFuzzer target: an arbitrary block checked against both scripts, as jov check and
// the generic script's start-up read it.
#include <stdint.h>
#include "generic/generic_settings.h"
#include "generic/payload_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    PayloadArchive archive;
    if (openArchive(&archive, data, (uint32_t)size)) return 0;
    checkPayload(archive, CHECK_SCRIPT_GENERIC);
    checkPayload(archive, CHECK_SCRIPT_DEMO);
    static GenericSettings settings;  // too large for the stack of a fuzz run
    readGenericSettings(archive, &settings, nullptr);
    closeArchive(&archive);
    return 0;
}
