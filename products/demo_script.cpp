// This product's script: its pages, texts, backgrounds, sounds and requirements.
#include "app/backgrounds.h"
#include "common/fixed_text.h"
#include "app/page_protocol.h"
#include "app/pages.h"
#include "app/setup_setters.h"
#include "app/setup_state.h"
#include "app/sound_cues.h"
#include "install/product_system_changes.h"
#include "payload/setup_error.h"
#include <stdio.h>
#include <string.h>

enum { PROPERTY_STAGE = 0, RESOURCE_STAGE = 1, PAYLOAD_RESOURCE = 101, DATE_SHOWN = 11 };
enum { CONTROL_STAGE = 2, SUPPORTED_SYSTEMS = 0xFF00, EXCLUDED_SYSTEMS = 0x300 };

static const char signatureAlbum[] = "JL_sig-b.jov";
static const char effectsAlbum[] = "JovSetupDJFX.jov";
static const char licenceEntry[] = "EULA-JovAV-20071227.txt";

static void pageShownCue() { playCue(effectsAlbum, 2, 1, 2); }
static void leavingCue() { playCue(effectsAlbum, 1, 0, 2); }

static int32_t leave() {
    closePage(SLIDE_NONE);
    return ANSWER_LEAVE;
}

static int32_t forward(int32_t page) {
    leavingCue();
    closePage(SLIDE_FROM_RIGHT);
    return page;
}

static int32_t back(int32_t page) {
    leavingCue();
    closePage(SLIDE_FROM_LEFT);
    return page;
}

// The answer of a page operation, with the cue of a page that has been shown.
static int32_t shown(int32_t answer) {
    if (answer == ANSWER_STAY) pageShownCue();
    return answer;
}

static const char* property(const char* name) { return propertyText(payload, PROPERTY_STAGE, name); }

static const char* orEmpty(const char* text) { return text ? text : ""; }

static int32_t showWelcome(int direction) {
    copyTextCut(setup.secondaryText, property("?Date"));  // empty when missing
    if (strlen(setup.secondaryText) > DATE_SHOWN) setup.secondaryText[DATE_SHOWN] = '\0';
    snprintf(setup.pageText, sizeof setup.pageText,
             "This setup program will install %s version %s, built %s, on to your computer."
             "\r\n\r\nClose any other programs you are currently running then click the "
             "\"Next\" button to proceed.\r\n\r\n%s",
             setup.productName, setup.versionText, setup.secondaryText, setup.webSite);
    return shown(openWelcomePage(direction, nullptr, setup.pageText));
}

static int32_t showLicence(int direction) {
    int32_t entry = findEntry(payload, RESOURCE_STAGE, licenceEntry);
    unsigned char* text = entry < 0 ? nullptr : readEntry(payload, entry, nullptr, READ_APPEND_NUL, nullptr);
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

static int32_t showLocations(int direction) {
    snprintf(setup.pageText, sizeof setup.pageText,
             "To start installing %s on to your computer click on the \"Begin Installing "
             "Files\" button below.",
             setup.productName);
    return shown(openLocationsPage(direction, nullptr, setup.pageText, REQUIRED_SIZE_COMPUTE));
}

static int32_t showProgress() {
    snprintf(setup.pageText, sizeof setup.pageText,
             "Setup is now installing %s on to your computer...", setup.productName);
    return shown(openProgressPage(SLIDE_FROM_RIGHT, nullptr, setup.pageText));
}

static int32_t showFinish() {
    snprintf(setup.pageText, sizeof setup.pageText,
             "%s has been successfully set up on your computer. Click \"Finish\" to start the "
             "program now.",
             setup.productName);
    snprintf(setup.secondaryText, sizeof setup.secondaryText, "Start %s", setup.productName);
    return shown(openFinishPage(SLIDE_FROM_RIGHT, nullptr, setup.pageText, setup.secondaryText, 1));
}

static int32_t pageCall(uint32_t page, uint32_t action, uintptr_t detail, int direction) {
    if (page == 0) {
        playCue(signatureAlbum, 0, 1, 0x12);
        return 1;
    }
    if (action != PAGE_ACTION_BUTTON) {
        switch (page) {
        case 1: return showWelcome(direction);
        case 2: return showLicence(direction);
        case 3: return showLocations(direction);
        case 4:
            if (action == PAGE_ACTION_INSTALLED) {
                playCue(effectsAlbum, 0, 1, 2);
                return ANSWER_STAY;
            }
            return action == PAGE_ACTION_SHOW ? showProgress() : ANSWER_NOT_HANDLED;
        case 5: return showFinish();
        }
        return ANSWER_NOT_HANDLED;
    }
    enum { LEAVE, FORWARD, BACK, FINISH };
    static const struct {
        uint32_t page;
        uintptr_t button;
        int move;
        int32_t target;
    } moves[] = {
        {1, BUTTON_LEAVE, LEAVE, 0},   {1, BUTTON_FORWARD, FORWARD, 2},
        {2, BUTTON_LEAVE, LEAVE, 0},   {2, BUTTON_FORWARD, FORWARD, 3}, {2, BUTTON_BACK, BACK, 1},
        {3, BUTTON_LEAVE, LEAVE, 0},   {3, BUTTON_FORWARD, FORWARD, 4}, {3, BUTTON_BACK, BACK, 2},
        {4, BUTTON_LEAVE, LEAVE, 0},   {4, BUTTON_FORWARD, FORWARD, 5},
        {5, BUTTON_LEAVE, LEAVE, 0},   {5, BUTTON_FORWARD, FINISH, 0},
    };
    for (const auto& m : moves) {
        if (m.page != page || m.button != detail) continue;
        switch (m.move) {
        case FORWARD: return forward(m.target);
        case BACK: return back(m.target);
        case FINISH:
            closePage(SLIDE_NONE);
            setLaunchAtExit(nullptr, "/tour");
            return ANSWER_LEAVE;
        default: return leave();
        }
    }
    return ANSWER_NOT_HANDLED;
}

static int32_t payloadOpened() {
    int failed = setCompanyName(property("?Company"));
    failed |= setWebSite(property("?WebSite"));
    failed |= setProductName(property("?Desc"));
    failed |= setDefaultLocation(property("?DefLocation"));
    failed |= setDefaultGroup(property("?DefGroup"));
    failed |= setMainExe(property("?MainEXE"));
    // A missing version number shows as an empty part rather than stopping the setup.
    snprintf(setup.pageText, sizeof setup.pageText, "%s.%s.%s", orEmpty(property("?Major")),
             orEmpty(property("?Minor")), orEmpty(property("?Build")));
    failed |= setVersionText(setup.pageText);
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
    startSoundCues();
    return failed ? ANSWER_FAILED : ANSWER_DONE;
}

int32_t ProductScript(uint32_t code, uint32_t action, uintptr_t detail) {
    if (code <= 0xFFF) {
        int32_t previous = setup.scriptPage;
        setup.scriptPage = static_cast<int32_t>(code);
        int direction = previous > static_cast<int32_t>(code) ? SLIDE_FROM_LEFT : SLIDE_FROM_RIGHT;
        if (code >= 4) direction = SLIDE_FROM_RIGHT;
        return pageCall(code, action, detail, direction);
    }
    switch (code) {
    case EVENT_STARTUP:
        setPayloadResourceId(PAYLOAD_RESOURCE);
        return ANSWER_DONE;
    case EVENT_PAYLOAD_OPENED: return payloadOpened();
    case EVENT_SHUTDOWN:
        endSoundCues();
        return ANSWER_DONE;
    case EVENT_INTEGRITY_CHECK:
    case EVENT_COPY_FILES: return ANSWER_NOT_HANDLED;
    case EVENT_SYSTEM_CHANGES:
        return productSystemChanges(reinterpret_cast<volatile int32_t*>(detail));
    }
    return ANSWER_NOT_HANDLED;
}
