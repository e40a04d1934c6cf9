// What the generic product script reads from a payload: every choice a product makes
// without C++, with its default when the property is absent. The setup reads it at
// start-up and `jov check` reads it to refuse a payload before it ships, so both
// name a fault in the same words.
//
// Stage 0 properties read here:
//   ?Company ?Desc ?MainEXE  needed; ?DefLocation (":\Program Files\<Desc>" when absent),
//   ?DefGroup (<Desc>), ?WebSite, ?Date, ?Major, ?Minor, ?Build (decimal, 0 when absent)
//                     as the texts of the pages
//   ?Licence          licence entry in stage 1; no licence page when absent
//   ?Bitmap0..8       "ENTRY[,MARGINX,MARGINY[,FLAGS]]": a stage 1 BMP in that slot
//   ?SignatureAlbum   stage 1 album played at start; ?EffectsAlbum: the page cues
//   ?MainArgs         arguments of the main program started from Finish
//   ?RunAtEnd         the finish page's box: checked (when absent), unchecked or none
//   ?CodePage         the code page the packer wrote the texts in (read by jov alone)
//   ?Windows          accepted versions: 95 98 Me 9x NT3 NT4 2000 XP Vista 7 NT
//   ?Type1..8         a file type's extension, with ?TypeN.Class, ?TypeN.Description,
//                     ?TypeN.Icon ("FILE[,INDEX]") and ?TypeN.Verb.VERB = PROGRAM ARGS
#pragma once
#include <stdint.h>
#include "payload/payload_reader.h"

enum {
    SETTING_TEXT_CAPACITY = 256,
    // The Start-menu group lies below the programs folder, whose length the machine
    // decides ("C:\Documents and Settings\All Users\Start Menu\Programs" is 55): a
    // group is refused when it leaves less room than this for it.
    GENERIC_PROGRAMS_FOLDER_ROOM = 96,
    GENERIC_BACKGROUND_SLOTS = 9,
    GENERIC_MAX_TYPES = 8,
    GENERIC_MAX_VERBS = 8,
    GENERIC_PROPERTY_STAGE = 0,
    GENERIC_RESOURCE_STAGE = 1,
    GENERIC_CONTROL_STAGE = 2,
    GENERIC_FAULT_CAPACITY = 300,
    GENERIC_MARGIN_LIMIT = 4096,
};

struct GenericBackground {
    int32_t entry;  // -1: the slot stays empty
    int32_t marginX, marginY;
    uint32_t flags;
};

struct GenericVerb {
    char verb[SETTING_TEXT_CAPACITY];
    char program[SETTING_TEXT_CAPACITY];    // below the installation folder
    char arguments[SETTING_TEXT_CAPACITY];  // "\"%1\"" when none are given
};

struct GenericFileType {
    char extension[SETTING_TEXT_CAPACITY];  // with its leading "."
    char className[SETTING_TEXT_CAPACITY];
    char description[SETTING_TEXT_CAPACITY];
    char iconFile[SETTING_TEXT_CAPACITY];  // below the installation folder
    int32_t iconIndex;
    GenericVerb verbs[GENERIC_MAX_VERBS];
    int verbCount;
};

struct GenericSettings {
    char defaultLocation[SETTING_TEXT_CAPACITY];  // the property or its default
    char defaultGroup[SETTING_TEXT_CAPACITY];
    char licence[SETTING_TEXT_CAPACITY];         // empty: no licence page
    char signatureAlbum[SETTING_TEXT_CAPACITY];  // empty: silent
    char effectsAlbum[SETTING_TEXT_CAPACITY];
    char mainArguments[SETTING_TEXT_CAPACITY];
    int launchBox;  // LaunchBox, from ?RunAtEnd
    uint32_t supportedOsMask, excludedOsMask;
    GenericBackground backgrounds[GENERIC_BACKGROUND_SLOTS];
    GenericFileType types[GENERIC_MAX_TYPES];
    int typeCount;
};

// Receives each fault: the entry to blame (-1 when an entry is missing) and one line
// naming the property or entry and why.
struct SettingsFaultSink {
    void (*fault)(void* context, int32_t entry, const char* text);
    void* context;
};

// Fills settings from the archive, reporting every fault to sink (which may be null).
// Answers the number of faults; settings hold the defaults where a property failed.
int readGenericSettings(const PayloadArchive& archive, GenericSettings* settings,
                        const SettingsFaultSink* sink);

// What is wrong with a stage 1 resource entry as the setup will use it, as a phrase
// to follow its name ("is not a complete BMP file"), or null when it is usable.
enum ResourceKind { RESOURCE_TEXT, RESOURCE_BITMAP, RESOURCE_ALBUM };
const char* resourceFault(const PayloadArchive& archive, int32_t entry, int kind);

// Whether the generic script reads a stage 0 property of this name (for warnings).
int isGenericProperty(const char* name);

// The version masks named by a ?Windows value. 0, or 1 at an unknown name, which
// is then copied into unknown (cut to its capacity).
int parseWindowsList(const char* text, uint32_t* supported, uint32_t* excluded, char* unknown,
                     uint32_t capacity);
