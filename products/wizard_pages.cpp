#include "products/wizard_pages.h"
#include "app/page_protocol.h"
#include "app/pages.h"
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/sound_cues.h"
#include "common/fixed_text.h"
#include "generic/product_texts.h"
#include "app/setup_error.h"
#include "install/file_in_use.h"
#include <stdio.h>
#include <string.h>

enum { PROPERTY_STAGE = 0, RESOURCE_STAGE = 1, PAGE_TEXT_CONTROL = 2005, PAYLOAD_RESOURCE = 101 };

const char* productProperty(const char* name) { return propertyText(payload, PROPERTY_STAGE, name); }

const char* setProductTexts(const char* defaultLocation, const char* defaultGroup) {
    static char fault[SCRATCH_CAPACITY];
    const struct {
        const char* name;
        int (*set)(const char*);
        int optional;
    } texts[] = {{"?Company", setCompanyName, 0}, {"?WebSite", setWebSite, 1}, {"?Desc", setProductName, 0},
                 {"?MainEXE", setMainExe, 0}};
    for (const auto& t : texts) {
        const char* text = productProperty(t.name);
        if (!text && t.optional) text = "";
        if (t.set(text)) {
            snprintf(fault, sizeof fault, text ? "%s is longer than 255 characters" : "%s is missing", t.name);
            return fault;
        }
    }
    if (setDefaultLocation(defaultLocation))
        return "?DefLocation: the installation folder it makes is longer than 255 characters";
    if (setDefaultGroup(defaultGroup)) return "?DefGroup: the Start-menu folder it makes is longer than 255 characters";
    char version[TEXT_CAPACITY];
    if (composeVersionText(version, sizeof version, productProperty("?Major"), productProperty("?Minor"),
                           productProperty("?Build")) ||
        setVersionText(version))
        return "?Major, ?Minor and ?Build make a version longer than 255 characters";
    return nullptr;
}

// A running program's image cannot be written: the setup does not start a second one.
static bool mainProgramRunning() {
    char path[2 * TEXT_CAPACITY];
    snprintf(path, sizeof path, "%s%s", setup.installFolder, setup.mainExe);
    return heldByAnotherProgram(path);
}

static bool hasVersion() {
    return productProperty("?Major") || productProperty("?Minor") || productProperty("?Build");
}

namespace {

struct Wizard {
    // Held by reference, so the choices must outlive the Wizard; wizardPageCall builds one for a
    // single call.
    const WizardChoices& choices;
    int direction;

    void pageShownCue() const { playCue(choices.effectsAlbum, 2, 1, 2); }
    void leavingCue() const { playCue(choices.effectsAlbum, 1, 0, 2); }

    // The answer of a page operation, with the cue of a page that has been shown.
    int32_t shown(int32_t answer) const {
        // The cue sounds only for ANSWER_STAY; other answers pass through without it.
        if (answer == ANSWER_STAY) pageShownCue();
        return answer;
    }

    int32_t welcome() const {
        if (composeWelcomeText(setup.pageText, sizeof setup.pageText, setup.productName,
                               hasVersion() ? setup.versionText : nullptr, productProperty("?Date"), setup.webSite))
            setup.pageText[0] = '\0';
        return shown(openWelcomePage(direction, nullptr, setup.pageText));
    }

    int32_t licence() const {
        int32_t entry = findEntry(payload, RESOURCE_STAGE, choices.licence);
        // READ_APPEND_NUL lets the entry's bytes be used as a C string. The buffer belongs to this
        // method, which frees it once the page call has returned.
        unsigned char* text = entry < 0 ? nullptr : readEntry(payload, entry, nullptr, READ_APPEND_NUL, nullptr);
        // A missing entry and a failed read both arrive here as null, so either one is reported
        // and ends in ANSWER_LEAVE.
        if (!text) {
            reportSetupError(SETUP_ERROR_GENERIC, nullptr);
            return ANSWER_LEAVE;
        }
        int32_t answer = openLicencePage(direction, nullptr,
                                         "You must first accept the license agreement associated "
                                         "with this package:",
                                         reinterpret_cast<const char*>(text));
        freeEntryData(text);
        return shown(answer);
    }

    int32_t locations() const {
        snprintf(setup.pageText, sizeof setup.pageText,
                 "To start installing %s on to your computer click on the \"Begin Installing "
                 "Files\" button below.",
                 setup.productName);
        return shown(openLocationsPage(direction, nullptr, setup.pageText, REQUIRED_SIZE_COMPUTE));
    }

    int32_t progress() const {
        snprintf(setup.pageText, sizeof setup.pageText,
                 "Setup is now installing %s on to your computer...", setup.productName);
        return shown(openProgressPage(SLIDE_FROM_RIGHT, nullptr, setup.pageText));
    }

    // Opens no page: it changes the text in the current page window and plays a cue of its own, so
    // it goes past shown() and answers ANSWER_STAY directly.
    int32_t installed() const {
        if (choices.installedText) SetDlgItemTextA(setup.pageWindow, PAGE_TEXT_CONTROL, choices.installedText);
        playCue(choices.effectsAlbum, 0, 1, 2);
        return ANSWER_STAY;
    }

    // The program is offered only when starting it makes sense: not before the restart
    // that completes its files, nor beside a copy of it that is running already.
    int32_t finish() const {
        bool offered = choices.launchBox != LAUNCH_BOX_NONE;
        bool running = offered && !setup.restartNeeded && mainProgramRunning();
        const char* text =
            setup.restartNeeded
                ? "%s has been set up on your computer. Files that were in use are replaced or removed when "
                  "Windows restarts: restart Windows to complete the installation. Click \"Finish\" to close the "
                  "setup."
            : running ? "%s has been successfully set up on your computer. It is running already, so the setup "
                        "does not start it again. Click \"Finish\" to close the setup."
            : offered ? "%s has been successfully set up on your computer. Click \"Finish\" to start the program now."
                      : "%s has been successfully set up on your computer. Click \"Finish\" to close the setup.";
        bool box = offered && !setup.restartNeeded && !running;
        snprintf(setup.pageText, sizeof setup.pageText, text, setup.productName);
        snprintf(setup.secondaryText, sizeof setup.secondaryText, "Start %s", setup.productName);
        return shown(openFinishPage(SLIDE_FROM_RIGHT, nullptr, setup.pageText, box ? setup.secondaryText : nullptr,
                                    choices.launchBox == LAUNCH_BOX_CHECKED));
    }

    // For pages 1, 2, 3 and 5 the action is not looked at, so a call that is not a button press
    // opens the page, page 2 only with a licence. Page 4 tells its first showing from the report
    // that the files are installed and leaves other actions unhandled.
    int32_t show(uint32_t page, uint32_t action) const {
        switch (page) {
        case 1: return welcome();
        case 2: return choices.licence ? licence() : ANSWER_NOT_HANDLED;
        case 3: return locations();
        case 4:
            if (action == PAGE_ACTION_INSTALLED) return installed();
            return action == PAGE_ACTION_SHOW ? progress() : ANSWER_NOT_HANDLED;
        case 5: return finish();
        }
        return ANSWER_NOT_HANDLED;
    }

    int32_t button(uint32_t page, uintptr_t detail) const {
        enum { LEAVE, FORWARD, BACK, FINISH };
        // Without a licence the welcome and locations pages meet.
        const int32_t afterWelcome = choices.licence ? 2 : 3, beforeLocations = choices.licence ? 2 : 1;
        const struct {
            uint32_t page;
            uintptr_t button;
            int move;
            int32_t target;
        } moves[] = {
            {1, BUTTON_LEAVE, LEAVE, 0}, {1, BUTTON_FORWARD, FORWARD, afterWelcome},
            {2, BUTTON_LEAVE, LEAVE, 0}, {2, BUTTON_FORWARD, FORWARD, 3}, {2, BUTTON_BACK, BACK, 1},
            {3, BUTTON_LEAVE, LEAVE, 0}, {3, BUTTON_FORWARD, FORWARD, 4}, {3, BUTTON_BACK, BACK, beforeLocations},
            {4, BUTTON_LEAVE, LEAVE, 0}, {4, BUTTON_FORWARD, FORWARD, 5},
            {5, BUTTON_LEAVE, LEAVE, 0}, {5, BUTTON_FORWARD, FINISH, 0},
        };
        for (const auto& m : moves) {
            if (m.page != page || m.button != detail) continue;
            switch (m.move) {
            case FORWARD:
            case BACK:
                leavingCue();
                closePage(m.move == FORWARD ? SLIDE_FROM_RIGHT : SLIDE_FROM_LEFT);
                return m.target;
            case FINISH:
                closePage(SLIDE_NONE);
                // Started meanwhile: it runs already.
                if (!mainProgramRunning()) setLaunchAtExit(nullptr, choices.finishArguments);
                return ANSWER_LEAVE;
            default:
                closePage(SLIDE_NONE);
                return ANSWER_LEAVE;
            }
        }
        return ANSWER_NOT_HANDLED;
    }
};

}  // namespace

int32_t wizardPageCall(const WizardChoices& choices, uint32_t code, uint32_t action, uintptr_t detail) {
    // The old page number must be read before it is overwritten, since the direction comes from
    // comparing the two.
    int32_t previous = setup.scriptPage;
    setup.scriptPage = static_cast<int32_t>(code);
    int direction = previous > static_cast<int32_t>(code) ? SLIDE_FROM_LEFT : SLIDE_FROM_RIGHT;
    // From page 4 on, pages come from the right even when the page before had a higher number.
    if (code >= 4) direction = SLIDE_FROM_RIGHT;
    Wizard wizard{choices, direction};
    // Code 0 shows no page: it plays the signature sound and answers 1, the number of the welcome
    // page.
    if (code == 0) {
        playCue(choices.signatureAlbum, 0, 1, 0x12);
        return 1;
    }
    return action == PAGE_ACTION_BUTTON ? wizard.button(code, detail) : wizard.show(code, action);
}

int32_t lifeEvent(uint32_t code) {
    switch (code) {
    case EVENT_STARTUP:
        setPayloadResourceId(PAYLOAD_RESOURCE);
        return ANSWER_DONE;
    case EVENT_SHUTDOWN:
        endSoundCues();
        return ANSWER_DONE;
    }
    return ANSWER_NOT_HANDLED;
}
