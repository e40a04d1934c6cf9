// The wizard every product script walks: welcome, an optional licence, locations,
// progress and finish, with their texts, slide directions and sound cues.
#pragma once
#include <stdint.h>
#include "generic/product_texts.h"

struct WizardChoices {
    const char* licence;          // stage 1 entry of the licence page; null: no such page
    const char* signatureAlbum;   // stage 1 album of the start sound; null or empty: none
    const char* effectsAlbum;     // stage 1 album of the page cues; null or empty: none
    const char* finishArguments;  // of the main program started from Finish; null: none
    const char* installedText;    // replaces the progress page's success text; null: kept
    int launchBox;                // LaunchBox
};

// A page call of the product script (code 0 to 0xFFF), with the page bookkeeping.
int32_t wizardPageCall(const WizardChoices& choices, uint32_t code, uint32_t action, uintptr_t detail);

// The product texts from stage 0 into the setup state, with the installation folder
// and Start-menu group given: null, or the line that names the property a setter
// refused and why. A missing ?WebSite is empty, a missing version part 0.
const char* setProductTexts(const char* defaultLocation, const char* defaultGroup);

// The stage 0 property, or null.
const char* productProperty(const char* name);

// The events of start-up and shutdown every script answers alike: the payload is
// resource 101, and the sound player goes at the end. -1 for any other code.
int32_t lifeEvent(uint32_t code);
