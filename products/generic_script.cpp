// The script of every product that is not the demo: each choice comes from the payload
// (generic/generic_settings.h), so a product needs a manifest and no C++.
#include "app/backgrounds.h"
#include "app/page_protocol.h"
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/sound_cues.h"
#include "common/fixed_text.h"
#include "install/install_pause.h"
#include "install/progress_bars.h"
#include "install/register_product.h"
#include "install/shortcuts.h"
#include "generic/generic_settings.h"
#include "products/wizard_pages.h"
#include "shelltypes/file_types.h"
#include <stdio.h>

enum { CONTROL_STAGE = 2 };

// What the payload chose, read once at start-up; the first fault found, for the box.
static GenericSettings settings;
static char startupFault[GENERIC_FAULT_CAPACITY];

static WizardChoices choices() {
    return {settings.licence[0] ? settings.licence : nullptr, settings.signatureAlbum, settings.effectsAlbum,
            settings.mainArguments, "Installation successful. Click the \"Next\" button to continue.",
            settings.launchBox};
}

static void keepFirstFault(void*, int32_t, const char* text) {
    if (!startupFault[0]) copyTextCut(startupFault, text);
}

// Start-up fails with the first fault named on its own line.
static int32_t failStartup() {
    setup.scriptErrorText = startupFault;
    return ANSWER_FAILED;
}

static int32_t payloadOpened() {
    SettingsFaultSink sink{keepFirstFault, nullptr};
    // The product texts come first, so that the box names the product whatever fails.
    int faults = readGenericSettings(payload, &settings, &sink);
    const char* refused = setProductTexts(settings.defaultLocation, settings.defaultGroup);
    if (refused && !faults) {
        copyTextCut(startupFault, refused);
        faults = 1;
    }
    if (faults) return failStartup();
    setOsMasks(settings.supportedOsMask, settings.excludedOsMask);
    setRequireAdmin(1);  // it writes HKLM and the install log's protected digest
    setControlStage(CONTROL_STAGE);
    for (int t = 0; t < settings.typeCount; t++) {
        const char* const keys[] = {settings.types[t].extension, settings.types[t].className};
        for (const char* key : keys) {
            char path[TEXT_CAPACITY];
            if (!copyText(path, "HKCR\\") && !appendText(path, key)) declareTypeKey("HKCR", path);
        }
    }
    for (int slot = 0; slot < GENERIC_BACKGROUND_SLOTS; slot++) {
        const GenericBackground& b = settings.backgrounds[slot];
        if (b.entry >= 0 && loadBackground(b.entry, slot, b.marginX, b.marginY, b.flags)) {
            const char* name = "";
            entryInfo(payload, b.entry, &name, nullptr, nullptr, nullptr);
            snprintf(startupFault, sizeof startupFault, "?Bitmap%d: '%s' cannot be made into a bitmap", slot, name);
            return failStartup();
        }
    }
    startSoundCues();  // cues of albums not named stay silent
    return ANSWER_DONE;
}

// "<installFolder><file>" in quotes, then tail.
static int installedCommand(char (&out)[TEXT_CAPACITY], const char* file, const char* tail) {
    int n = snprintf(out, sizeof out, "\"%s%s\"%s", setup.installFolder, file, tail);
    return n < 0 || n >= static_cast<int>(sizeof out);
}

static int registerFileTypes() {
    for (int t = 0; t < settings.typeCount; t++) {
        const GenericFileType& type = settings.types[t];
        char icon[TEXT_CAPACITY], tail[16], command[TEXT_CAPACITY];
        snprintf(tail, sizeof tail, ",%d", static_cast<int>(type.iconIndex));
        if (installedCommand(icon, type.iconFile[0] ? type.iconFile : setup.mainExe, tail) ||
            registerDeclaredType(type.extension, type.className, type.description, icon))
            return 1;
        for (int v = 0; v < type.verbCount; v++) {
            const GenericVerb& verb = type.verbs[v];
            char arguments[TEXT_CAPACITY];
            if (snprintf(arguments, sizeof arguments, " %s", verb.arguments) >= static_cast<int>(sizeof arguments) ||
                installedCommand(command, verb.program, arguments) ||
                registerDeclaredVerb(type.className, verb.verb, command))
                return 1;
        }
    }
    return 0;
}

// Shortcuts and registration as the engine does them, then the declared file types.
static int32_t systemChanges(volatile int32_t* abortFlag) {
    if (settings.typeCount == 0) return ANSWER_NOT_HANDLED;
    uint32_t n = linkStageCount();
    int32_t answer = makeLinks(0, n + 5);
    if (answer != ANSWER_DONE) return answer;
    answer = registerProduct(n, n + 5);
    if (answer != ANSWER_DONE) return answer;
    if (registerFileTypes()) return ANSWER_FAILED;
    setProgress(-1, 0, -1, 0, static_cast<int32_t>(n + 5), n + 5);
    return installStopped(abortFlag) ? ANSWER_ABORTED : ANSWER_DONE;
}

int32_t ProductScript(uint32_t code, uint32_t action, uintptr_t detail) {
    if (code <= 0xFFF) return wizardPageCall(choices(), code, action, detail);
    switch (code) {
    case EVENT_PAYLOAD_OPENED: return payloadOpened();
    case EVENT_SYSTEM_CHANGES: return systemChanges(reinterpret_cast<volatile int32_t*>(detail));
    }
    return lifeEvent(code);
}
