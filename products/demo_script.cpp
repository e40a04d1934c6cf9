// This product's script: its pages, texts, backgrounds, sounds and requirements.
#include "app/backgrounds.h"
#include "app/page_protocol.h"
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/sound_cues.h"
#include "install/product_system_changes.h"
#include "products/wizard_pages.h"
#include "shelltypes/file_types.h"

// Answers the engine's calls for a product whose choices are fixed in C++. Codes up to 0xFFF go to
// the wizard pages with the fixed choices. The opening of the payload sets the texts, system masks
// and backgrounds, the system changes have a routine of their own, and other codes fall through to
// lifeEvent.
enum { RESOURCE_STAGE = 1 };
// 0x300 is NT3 (0x100) plus NT4 (0x200) in the codes of parseWindowsList, taken out of the NT
// family 0xFF00.
enum { CONTROL_STAGE = 2, SUPPORTED_SYSTEMS = 0xFF00, EXCLUDED_SYSTEMS = 0x300 };

static const WizardChoices choices = {"EULA-JovAV-20071227.txt", "JL_sig-b.jov", "JovSetupDJFX.jov", "/tour",
                                      nullptr, LAUNCH_BOX_CHECKED};

static int32_t payloadOpened() {
    int failed = setProductTexts(productProperty("?DefLocation"), productProperty("?DefGroup")) != nullptr;
    failed |= setOsMasks(SUPPORTED_SYSTEMS, EXCLUDED_SYSTEMS);
    failed |= setRequireAdmin(1);
    failed |= setControlStage(CONTROL_STAGE);
    const struct {
        const char* name;
        int slot, marginX, marginY;
    } backgrounds[] = {
        {"JL_logo.bmp", 2, 4, 4},
        {"url.bmp", 8, 20, 20},
        {"ifyav2.bmp", 4, 20, 20},
        {"Boxes-TV.bmp", 6, 20, 20},
    };
    for (const auto& b : backgrounds)
        failed |= loadBackground(findEntry(payload, RESOURCE_STAGE, b.name), b.slot, b.marginX,
                                 b.marginY, 0);
    declareWriterTypeKeys();
    startSoundCues();
    return failed ? ANSWER_FAILED : ANSWER_DONE;
}

int32_t ProductScript(uint32_t code, uint32_t action, uintptr_t detail) {
    if (code <= 0xFFF) return wizardPageCall(choices, code, action, detail);
    switch (code) {
    case EVENT_PAYLOAD_OPENED: return payloadOpened();
    case EVENT_SYSTEM_CHANGES: return productSystemChanges(reinterpret_cast<volatile int32_t*>(detail));
    }
    return lifeEvent(code);  // the engine's own integrity check and copy stages
}
