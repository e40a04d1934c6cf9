/*
 * Reads the product's settings from the property entries of a payload archive and checks them on
 * the way. readGenericSettings clears the settings and then calls one reader per topic; these
 * fetch values through property and takeText, and look up the stage 1 entries that the values
 * name. A fault does not end the run: it is counted in the shared Reader and passed to the
 * caller's sink, so one pass can report several, and their number is the result. Order matters
 * where one value feeds another: ?Desc supplies the default folder and group, whose lengths are
 * checked once both are set.
 */
#include "generic/generic_settings.h"
#include "common/ascii_case.h"
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "common/bitmap_file.h"
#include "common/fixed_text.h"
#include "generic/product_texts.h"
#include "payload/link_command.h"
#include "payload/name_rules.h"
#include "payload/payload_format.h"
#include "sound/album.h"

namespace {

// What the readers of one run share. They compare faults before and after a step to learn whether
// that step reported anything.
struct Reader {
    const PayloadArchive& archive;
    const SettingsFaultSink* sink;
    int faults;
};

// entry is the archive entry to blame, or -1 when there is none to point at. The fault counts even
// without a sink, and text that is too long for the buffer is cut.
void fault(Reader& r, int32_t entry, const char* format, ...) {
    char text[GENERIC_FAULT_CAPACITY];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    r.faults++;
    if (r.sink && r.sink->fault) r.sink->fault(r.sink->context, entry, text);
}

// The property's text, or null when absent; *entry is its index or -1.
const char* property(Reader& r, const char* name, int32_t* entry) {
    *entry = findEntry(r.archive, GENERIC_PROPERTY_STAGE, name);
    // A null answer with *entry at 0 or above means that the property exists but cannot be read;
    // callers tell this from an absent one by the index.
    return *entry < 0 ? nullptr : propertyText(r.archive, GENERIC_PROPERTY_STAGE, name);
}

// Copies a property into out; an absent one leaves fallback (or a fault when needed).
void takeText(Reader& r, const char* name, char (&out)[SETTING_TEXT_CAPACITY], const char* fallback,
              int needed) {
    int32_t entry;
    const char* text = property(r, name, &entry);
    // The fallback goes in first, so out is terminated text on every path. A value that is too
    // long leaves it in place, as copyText changes nothing when it refuses.
    copyTextCut(out, fallback ? fallback : "");
    if (!text) {
        if (entry >= 0) fault(r, entry, "%s: the value cannot be read", name);
        else if (needed) fault(r, -1, "%s is missing", name);
        return;
    }
    if (copyText(out, text)) fault(r, entry, "%s is longer than %d characters", name, SETTING_TEXT_CAPACITY - 1);
}

// a need not end after length characters. The lengths are compared first, so that "NT" does not
// match "NT4" by its beginning.
bool sameWord(const char* a, size_t length, const char* b) {
    return strlen(b) == length && compareIgnoringCaseN(a, b, length) == 0;
}

// Checks the form only: an empty text and a lone "-" fail, while any number of digits passes.
bool isDecimal(const char* text, int allowSign) {
    if (allowSign && *text == '-') text++;
    if (!*text) return false;
    for (; *text; text++)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// A stage 1 entry named by a property, or -1 after a fault.
int32_t resourceEntry(Reader& r, const char* property, int32_t propertyEntry, const char* name) {
    int32_t entry = findEntry(r.archive, GENERIC_RESOURCE_STAGE, name);
    if (entry < 0) fault(r, propertyEntry, "%s: no entry '%s' in stage 1", property, name);
    return entry;
}

void readLicence(Reader& r, GenericSettings* s) {
    takeText(r, "?Licence", s->licence, nullptr, 0);
    // Empty here means that no licence is named or that takeText has already reported the value;
    // neither needs a second look.
    if (!s->licence[0]) return;
    int32_t at = findEntry(r.archive, GENERIC_PROPERTY_STAGE, "?Licence");
    int32_t entry = resourceEntry(r, "?Licence", at, s->licence);
    // A name without an entry was reported against the property; a fault in the content, below, is
    // reported against the resource entry itself.
    if (entry < 0) return;
    if (const char* why = resourceFault(r.archive, entry, RESOURCE_TEXT))
        fault(r, entry, "?Licence: '%s' %s", s->licence, why);
}

// Goes through the same steps as readLicence, but for either album property, and asks
// resourceFault for a playable album instead of readable text.
void readAlbum(Reader& r, const char* name, char (&album)[SETTING_TEXT_CAPACITY]) {
    takeText(r, name, album, nullptr, 0);
    if (!album[0]) return;
    int32_t entry = resourceEntry(r, name, findEntry(r.archive, GENERIC_PROPERTY_STAGE, name), album);
    if (entry < 0) return;
    if (const char* why = resourceFault(r.archive, entry, RESOURCE_ALBUM)) fault(r, entry, "%s: '%s' %s", name, album, why);
}

// "ENTRY[,MARGINX,MARGINY[,FLAGS]]" into the slot.
void readBackground(Reader& r, int slot, GenericBackground* b) {
    char name[16], value[SETTING_TEXT_CAPACITY];
    snprintf(name, sizeof name, "?Bitmap%d", slot);
    // The slot counts as unused until the very end: entry is set only after every check has
    // passed, so an early return leaves it at -1 whatever the margins and flags hold by then.
    b->entry = -1;
    b->marginX = b->marginY = 20;
    b->flags = 0;
    takeText(r, name, value, nullptr, 0);
    if (!value[0]) return;
    int32_t at = findEntry(r.archive, GENERIC_PROPERTY_STAGE, name);
    char* fields[4] = {value, nullptr, nullptr, nullptr};
    int count = 1;
    for (char* c = value; *c; c++)
        if (*c == ',') {
            *c = '\0';
            if (count == 4) count = 5;  // too many fields
            else fields[count++] = c + 1;
        }
    for (int i = 1; i < 4 && i < count; i++)
        while (*fields[i] == ' ') fields[i]++;
    // Margins come as a pair, so two fields, which would be a lone margin, are refused.
    bool numbersOk = count != 2 && count <= 4;
    // A minus sign is let through for the two margins, so that "-5" gets the message about the
    // range of margins rather than the one about the form.
    for (int i = 1; i < count && numbersOk; i++) numbersOk = isDecimal(fields[i], i < 3);
    if (!numbersOk) {
        fault(r, at, "%s: write ENTRY or ENTRY,MARGINX,MARGINY[,FLAGS] with decimal numbers", name);
        return;
    }
    if (count >= 3) {
        // A margin is the bitmap's distance from the window's edge, in pixels.
        long x = strlen(fields[1]) > 5 ? -1 : strtol(fields[1], nullptr, 10);
        // A field of more than 5 characters becomes -1 and fails the range test below without
        // being converted. That also refuses a small number with many leading zeros, such as
        // "000020".
        long y = strlen(fields[2]) > 5 ? -1 : strtol(fields[2], nullptr, 10);
        if (x < 0 || y < 0 || x > GENERIC_MARGIN_LIMIT || y > GENERIC_MARGIN_LIMIT) {
            fault(r, at, "%s: margins are 0 to %d pixels", name, GENERIC_MARGIN_LIMIT);
            return;
        }
        b->marginX = (int32_t)x;
        b->marginY = (int32_t)y;
    }
    if (count == 4) {
        b->flags = (uint32_t)strtoul(fields[3], nullptr, 10);
        // 7 is all three flags added, so anything above it carries a bit that has no meaning here.
        if (b->flags > 7) {
            fault(r, at, "%s: flags are 1 (stretch across), 2 (stretch down) and 4 (tile) added", name);
            return;
        }
    }
    int32_t entry = resourceEntry(r, name, at, fields[0]);
    if (entry < 0) return;
    if (const char* why = resourceFault(r.archive, entry, RESOURCE_BITMAP))
        fault(r, entry, "%s: '%s' %s", name, fields[0], why);
    else
        b->entry = entry;
}

// "PROGRAM ARGS", the program quoted when it holds blanks, as a link's command; 1 when
// it does not split or the program is empty or too long.
int splitCommand(const char* command, char (&program)[SETTING_TEXT_CAPACITY],
                 char (&arguments)[SETTING_TEXT_CAPACITY]) {
    LinkCommand parts;
    const char* fault;
    if (splitLinkCommand(command, &parts, &fault) || parts.targetLength == 0 ||
        parts.targetLength >= sizeof program)
        return 1;
    // The target is given by start and length, so it is copied by count and terminated here; the
    // length test above left room for the NUL.
    memcpy(program, parts.target, parts.targetLength);
    program[parts.targetLength] = '\0';
    // A command without arguments gets the opened file as its only one. The quotes keep a path
    // with blanks in one piece.
    copyTextCut(arguments, *parts.arguments ? parts.arguments : "\"%1\"");
    return 0;
}

// Verb names are free, so they cannot be looked up: this walks through all the properties and
// takes those whose names begin with, say, "?Type1.Verb.". What follows the prefix is the verb,
// and the property's value is the command. The verbs are kept in the order in which nthEntry gives
// the entries.
void readVerbs(Reader& r, const char* typeName, GenericFileType* t) {
    char prefix[48];
    int prefixLength = snprintf(prefix, sizeof prefix, "%s.Verb.", typeName);
    if (prefixLength < 0 || prefixLength >= (int)sizeof prefix) return;
    int32_t count = countEntries(r.archive, GENERIC_PROPERTY_STAGE);
    for (int32_t i = 0; i < count; i++) {
        int32_t entry = nthEntry(r.archive, GENERIC_PROPERTY_STAGE, i);
        const char* name = nullptr;
        if (entryInfo(r.archive, entry, &name, nullptr, nullptr, nullptr) || !name ||
            compareIgnoringCaseN(name, prefix, prefixLength) != 0)
            continue;
        const char* verb = name + prefixLength;
        // Tested before the slot is touched, since verbs[verbCount] would lie past the limit. The
        // first verb too many is reported and ends the walk.
        if (t->verbCount == GENERIC_MAX_VERBS) {
            fault(r, entry, "%s: a file type has at most %d verbs", name, GENERIC_MAX_VERBS);
            return;
        }
        // The slot is filled in place but belongs to the type only once verbCount goes up. After a
        // fault the next verb writes over it.
        GenericVerb& v = t->verbs[t->verbCount];
        const char* command = propertyText(r.archive, GENERIC_PROPERTY_STAGE, name);
        if (const char* why = registryTextFault(verb)) {
            fault(r, entry, "%s: the verb: %s", name, why);
        } else if (copyText(v.verb, verb)) {
            fault(r, entry, "%s: the verb is longer than %d characters", name, SETTING_TEXT_CAPACITY - 1);
        } else if (!command || splitCommand(command, v.program, v.arguments)) {
            fault(r, entry, "%s: write PROGRAM [ARGUMENTS], a program of the installation folder", name);
        } else {
            t->verbCount++;
        }
    }
}

void readFileType(Reader& r, int number, GenericSettings* s) {
    char name[32], field[48];
    snprintf(name, sizeof name, "?Type%d", number);
    int32_t at;
    // An absent type is skipped without a fault, so the numbers may have gaps: ?Type1 and ?Type3
    // alone become types[0] and types[1]. One that exists but cannot be read goes on, and takeText
    // reports it.
    if (!property(r, name, &at) && at < 0) return;
    GenericFileType* t = &s->types[s->typeCount];
    // Needed even though all settings were cleared at the start: a type with faults leaves its
    // remains in this slot for the next one.
    memset(t, 0, sizeof *t);
    int before = r.faults;
    takeText(r, name, t->extension, nullptr, 1);
    // The extension is checked against the rules only when takeText had no complaint, so that one
    // mistake is not reported twice. The class name below has a count of its own, so that a bad
    // extension does not hide a bad class.
    if (r.faults == before)
        if (const char* why = fileTypeFault(t->extension, nullptr)) fault(r, at, "%s: '%s': %s", name, t->extension, why);
    snprintf(field, sizeof field, "%s.Class", name);
    int classFaults = r.faults;
    takeText(r, field, t->className, nullptr, 1);
    if (r.faults == classFaults)
        if (const char* why = fileTypeFault(nullptr, t->className))
            fault(r, findEntry(r.archive, GENERIC_PROPERTY_STAGE, field), "%s: '%s': %s", field, t->className, why);
    snprintf(field, sizeof field, "%s.Description", name);
    // The class name stands in for a missing description, so it has to be read before this.
    takeText(r, field, t->description, t->className, 0);
    snprintf(field, sizeof field, "%s.Icon", name);
    char icon[SETTING_TEXT_CAPACITY];
    takeText(r, field, icon, "", 0);
    if (icon[0]) {
        // The last comma parts the index from the file, so the file name may hold commas if an
        // index follows: "a,b.ico,2" gives "a,b.ico" and 2. Without any comma the index stays 0
        // from the memset.
        char* comma = strrchr(icon, ',');
        if (comma) {
            *comma = '\0';
            if (!isDecimal(comma + 1, 0) || !icon[0])
                fault(r, findEntry(r.archive, GENERIC_PROPERTY_STAGE, field),
                      "%s: write FILE or FILE,INDEX", field);
            t->iconIndex = atoi(comma + 1);
        }
        copyText(t->iconFile, icon);
    }
    readVerbs(r, name, t);
    // Only a type without a single fault, its verbs included, is kept; otherwise the next number
    // uses the same slot.
    if (r.faults == before) s->typeCount++;
}

// The folders start-up makes of the defaults must fit a path: the drive letter that a
// leading ":" stands for and a trailing backslash are added to the installation folder.
void readFolderLengths(Reader& r, const GenericSettings* s) {
    const char* location = s->defaultLocation;
    size_t n = strlen(location);
    // ":\Program Files\Demo" has 20 characters; the drive letter and the closing backslash make it
    // 22. The limit must stay above that number, because the NUL needs a place too.
    size_t made = n + (location[0] == ':') + (n == 0 || location[n - 1] != '\\');
    if (made >= SETTING_TEXT_CAPACITY)
        fault(r, findEntry(r.archive, GENERIC_PROPERTY_STAGE, "?DefLocation"),
              "?DefLocation: the installation folder it makes is longer than %d characters", SETTING_TEXT_CAPACITY - 1);
    // The longest group that passes is 2 below the room left by the programs folder: one place for
    // a further character and one for the NUL. The message computes the same limit, so the two
    // must change together.
    if (strlen(s->defaultGroup) + 1 >= SETTING_TEXT_CAPACITY - GENERIC_PROGRAMS_FOLDER_ROOM)
        fault(r, findEntry(r.archive, GENERIC_PROPERTY_STAGE, "?DefGroup"),
              "?DefGroup is longer than %d characters: below the programs folder it would pass %d",
              SETTING_TEXT_CAPACITY - GENERIC_PROGRAMS_FOLDER_ROOM - 2, SETTING_TEXT_CAPACITY - 1);
}

// The version parts are decimal numbers; a missing one counts as 0 (composeVersionText).
void readVersion(Reader& r) {
    const char* const names[] = {"?Major", "?Minor", "?Build"};
    for (int i = 0; i < 3; i++) {
        int32_t at;
        const char* text = property(r, names[i], &at);
        if (at < 0) continue;
        // The length test comes before the conversion: 10 digits cannot overflow 64 bits, so
        // "4294967296" is converted properly and then refused by its value. Nothing is stored
        // here; this is a check only.
        if (!text || !isDecimal(text, 0) || strlen(text) > 10 || strtoull(text, nullptr, 10) > 0xFFFFFFFFull)
            fault(r, at, "%s: '%s' is not a number from 0 to 4294967295", names[i], text ? text : "");
    }
}

void readRunAtEnd(Reader& r, GenericSettings* s) {
    static const struct {
        const char* name;
        int box;
    } choices[] = {{"checked", LAUNCH_BOX_CHECKED}, {"unchecked", LAUNCH_BOX_UNCHECKED}, {"none", LAUNCH_BOX_NONE}};
    char value[SETTING_TEXT_CAPACITY];
    // The fallback is the first choice, so an absent property ends as "checked". A value that
    // cannot be taken does too, and so gets no second fault from the end of this function.
    takeText(r, "?RunAtEnd", value, choices[0].name, 0);
    for (const auto& c : choices)
        if (compareIgnoringCase(value, c.name) == 0) {
            s->launchBox = c.box;
            return;
        }
    fault(r, findEntry(r.archive, GENERIC_PROPERTY_STAGE, "?RunAtEnd"), "?RunAtEnd: write checked, unchecked or none");
}

// The fixed names for isGenericProperty, which matches the numbered ?Bitmap and ?Type names by
// pattern instead. A new fixed property needs its name here, or isGenericProperty answers 0 for
// it.
const char* const productProperties[] = {
    "?Company", "?Desc", "?Major", "?Minor", "?Build", "?Date", "?DefLocation", "?DefGroup",
    "?MainEXE", "?WebSite", "?Licence", "?SignatureAlbum", "?EffectsAlbum", "?MainArgs", "?Windows",
    "?RunAtEnd", "?CodePage",
};

}  // namespace

// Answers null when the entry can serve as the given kind, or else the end of a sentence that the
// callers put behind the entry's name, as in "'x' is not a valid album". The answers are literals,
// so nobody frees them.
const char* resourceFault(const PayloadArchive& archive, int32_t entry, int kind) {
    if (kind == RESOURCE_ALBUM) {
        uint16_t flags = 0;
        uint32_t size = 0;
        const unsigned char* bytes = entryDataInPlace(archive, entry, &size);
        if (entryInfo(archive, entry, nullptr, nullptr, &flags, nullptr)) return "cannot be read";
        // Tested ahead of bytes, so that a deflated entry gets this message whatever
        // entryDataInPlace gave for it.
        if (flags != PAYLOAD_FLAG_STORED) return "must be stored, not deflated (the player reads it in place)";
        if (!bytes) return "cannot be read";
        Album* album = openAlbum(nullptr, bytes, size);
        closeAlbum(album);
        return album ? nullptr : "is not a valid album";
    }
    uint32_t size = 0;
    unsigned char* data = readEntry(archive, entry, &size, kind == RESOURCE_TEXT ? READ_APPEND_NUL : 0, nullptr);
    BitmapFileParts parts;
    // The bitmap check runs only on data that was read and only for that kind; a text passes once
    // it can be read.
    const char* why = !data ? "cannot be read"
                      : kind == RESOURCE_BITMAP && checkBitmapFile(data, size, &parts) ? "is not a complete BMP file"
                                                                                       : nullptr;
    freeEntryData(data);
    return why;
}

// Answers 0 with both masks set, or 1 with the first unknown word in unknown and the masks left
// alone. The low byte of a mask is the 9x family and the high byte the NT family. "XP Vista" names
// 0x1800, which refuses 0xE700 of its own family and all 0xFF of the other, so excluded becomes
// 0xE7FF.
int parseWindowsList(const char* text, uint32_t* supported, uint32_t* excluded, char* unknown,
                     uint32_t capacity) {
    static const struct {
        const char* name;
        uint32_t code;
    } versions[] = {{"95", 0x1},     {"98", 0x2},   {"Me", 0x4},     {"9x", 0xFF},
                    {"NT3", 0x100},  {"NT4", 0x200}, {"2000", 0x400}, {"XP", 0x800},
                    {"Vista", 0x1000}, {"7", 0x2000}, {"NT", 0xFF00}};
    uint32_t named = 0;
    char word[32];
    for (const char* at = text;;) {
        while (*at == ' ' || *at == ',') at++;
        if (!*at) break;
        size_t length = strcspn(at, " ,");
        bool known = false;
        for (const auto& v : versions)
            if (sameWord(at, length, v.name)) {
                named |= v.code;
                known = true;
            }
        if (!known) {
            // length may be far more than word holds; snprintf cuts it to 31 characters for the
            // message.
            snprintf(word, sizeof word, "%.*s", (int)length, at);
            copyTextCut(unknown, capacity, word);
            return 1;
        }
        at += length;
    }
    // A family not named whole refuses its versions that are not named, the
    // unknown ones included (they carry every bit of their family).
    uint32_t refused = 0;
    // With "98 NT" the low byte holds 0x02, so 0xFD is refused here, while the NT family is named
    // whole and loses nothing.
    if ((named & 0xFF) != 0xFF) refused |= 0xFF & ~named;
    if ((named & 0xFF00) != 0xFF00) refused |= 0xFF00 & ~named;
    *supported = named;
    *excluded = refused;
    return 0;
}

int readGenericSettings(const PayloadArchive& archive, GenericSettings* s, const SettingsFaultSink* sink) {
    Reader r{archive, sink, 0};
    // The readers rely on this: typeCount and the verb counts start at 0, and settings that are
    // not reached stay empty.
    memset(s, 0, sizeof *s);
    char scratch[SETTING_TEXT_CAPACITY], name[SETTING_TEXT_CAPACITY];
    // The maker and the product name are levels of the product's registry key.
    const char* const levels[] = {"?Company", "?Desc"};
    for (const char* level : levels) {
        int32_t at;
        const char* text = property(r, level, &at);
        // An absent name is passed over here, because takeText below reports it as missing.
        const char* why = text ? registryTextFault(text) : nullptr;
        if (why && *text) fault(r, at, "%s: %s", level, why);
    }
    // The text in scratch is not used: these calls only check that the value can be read and fits,
    // and that the needed ones are present.
    takeText(r, "?Company", scratch, nullptr, 1);
    takeText(r, "?MainEXE", scratch, nullptr, 1);
    takeText(r, "?WebSite", scratch, nullptr, 0);
    takeText(r, "?Desc", name, nullptr, 1);
    char location[SETTING_TEXT_CAPACITY] = "";
    // Begins with ":" because the drive letter is not known yet; readFolderLengths counts it in.
    int n = snprintf(location, sizeof location, ":\\Program Files\\%s", name);
    // The folder made from ?Desc matters only when ?DefLocation is absent, so only then is its
    // being cut a fault.
    if ((n < 0 || n >= (int)sizeof location) && findEntry(archive, GENERIC_PROPERTY_STAGE, "?DefLocation") < 0)
        fault(r, -1, "?DefLocation is missing and ?Desc is too long to make it");
    takeText(r, "?DefLocation", s->defaultLocation, location, 0);
    takeText(r, "?DefGroup", s->defaultGroup, name, 0);
    readFolderLengths(r, s);
    readVersion(r);
    readLicence(r, s);
    readAlbum(r, "?SignatureAlbum", s->signatureAlbum);
    readAlbum(r, "?EffectsAlbum", s->effectsAlbum);
    takeText(r, "?MainArgs", s->mainArguments, nullptr, 0);
    readRunAtEnd(r, s);

    s->supportedOsMask = 0xFF00;  // 2000, XP, Vista and 7
    // 0x300 is NT3 and NT4 in the table of parseWindowsList. Both defaults stand when ?Windows is
    // absent, empty or faulty, as the masks are replaced only after a list that parsed and named a
    // version.
    s->excludedOsMask = 0x300;
    char windows[SETTING_TEXT_CAPACITY], unknown[32];
    takeText(r, "?Windows", windows, nullptr, 0);
    if (windows[0]) {
        uint32_t supported, excluded;
        int32_t at = findEntry(archive, GENERIC_PROPERTY_STAGE, "?Windows");
        if (parseWindowsList(windows, &supported, &excluded, unknown, sizeof unknown))
            fault(r, at, "?Windows: unknown version '%s' (95 98 Me 9x NT3 NT4 2000 XP Vista 7 NT)", unknown);
        else if (!supported)
            fault(r, at, "?Windows names no version");
        else
            s->supportedOsMask = supported, s->excludedOsMask = excluded;
    }
    for (int slot = 0; slot < GENERIC_BACKGROUND_SLOTS; slot++) readBackground(r, slot, &s->backgrounds[slot]);
    // Types are numbered from 1, background slots from 0; isGenericProperty accepts the names by
    // the same starts.
    for (int number = 1; number <= GENERIC_MAX_TYPES; number++) readFileType(r, number, s);
    return r.faults;
}

int isGenericProperty(const char* name) {
    for (const char* known : productProperties)
        if (compareIgnoringCase(name, known) == 0) return 1;
    // The test for the end of the name refuses longer numbers: "?Bitmap10" has a digit where the
    // NUL must be.
    if (compareIgnoringCaseN(name, "?Bitmap", 7) == 0 && name[7] >= '0' && name[7] <= '8' && !name[8]) return 1;
    // The number is read as a single digit, so this works only while GENERIC_MAX_TYPES is 9 or
    // less.
    if (compareIgnoringCaseN(name, "?Type", 5) != 0 || name[5] < '1' || name[5] > '0' + GENERIC_MAX_TYPES) return 0;
    const char* field = name + 6;
    // An empty field is the type property itself. ".Verb." alone is refused, because a verb needs
    // at least one character.
    return !*field || !compareIgnoringCase(field, ".Class") || !compareIgnoringCase(field, ".Description") ||
           !compareIgnoringCase(field, ".Icon") || (!compareIgnoringCaseN(field, ".Verb.", 6) && field[6]);
}
