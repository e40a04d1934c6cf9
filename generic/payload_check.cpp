#include "generic/payload_check.h"
#include "common/ascii_case.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <set>
#include "payload/archive_names.h"
#include "payload/link_command.h"
#include "payload/payload_format.h"
#include "generic/generic_settings.h"

namespace {

enum { CONTROL_STAGE = 2, TEXT_LIMIT = 255 };

const char uninstallerName[] = "JOV_UI.EXE";

struct Entry {
    int32_t index;
    uint32_t stage;
    std::string name;
    std::string text;  // the value, for properties and links
    uint32_t size;
};

struct Stages {
    int32_t copyFirst = -1, copyLast = -1, folders = -1, links = -1;
    bool isCopy(uint32_t s) const {
        return copyFirst >= 0 && copyLast >= copyFirst && s >= (uint32_t)copyFirst && s <= (uint32_t)copyLast;
    }
};

struct Check {
    const PayloadArchive& archive;
    unsigned flags;
    std::vector<Entry> entries;
    std::vector<CheckFinding> findings;
    Stages stages;
    // Once the stages are known: what the copy and folder stages put on disk, lowered.
    std::set<std::string> copiedFiles, installedFolders;

    void error(int32_t entry, const std::string& text) { findings.push_back({0, entry, text}); }
    void warning(int32_t entry, const std::string& text) { findings.push_back({1, entry, text}); }
};

std::string lowered(std::string s) {
    for (char& c : s) c = asciiLower(c);
    return s;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

void readEntries(Check& c) {
    PayloadEntryHeader record;
    int32_t index = 0;
    for (DirectoryWalk walk = beginDirectoryWalk(c.archive); nextDirectoryRecord(c.archive, &walk, &record); index++) {
        Entry e{index, record.stage, record.name ? record.name : "", "", record.unpackedSize};
        bool textual = e.name[0] == '?' || e.name[0] == '^';
        if (textual) {
            unsigned char* data = readEntry(c.archive, index, nullptr, READ_APPEND_NUL, nullptr);
            if (data) e.text = (const char*)data;
            freeEntryData(data);
        }
        c.entries.push_back(e);
    }
}

const Entry* find(const Check& c, uint32_t stage, const char* name) {
    std::string key = lowered(name);
    for (const Entry& e : c.entries)
        if (e.stage == stage && lowered(e.name) == key) return &e;
    return nullptr;
}

// Present but not a decimal stage number counts as absent to the setup: refused here.
int32_t stageProperty(Check& c, const char* name, int needed) {
    const Entry* e = find(c, CONTROL_STAGE, name);
    if (!e) {
        if (needed) c.error(-1, std::string(name) + " is missing from stage 2: no file would be copied");
        return -1;
    }
    const std::string& t = e->text;
    bool digits = !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoull(t) > 0x7FFFFFFFull) {
        c.error(e->index, std::string(name) + ": " + quoted(t) + " is not a stage number");
        return -1;
    }
    return (int32_t)std::stoul(t);
}

int32_t countIn(const Check& c, uint32_t stage) {
    int32_t n = 0;
    for (const Entry& e : c.entries) n += e.stage == stage;
    return n;
}

void checkStages(Check& c) {
    Stages& s = c.stages;
    s.copyFirst = stageProperty(c, "?CopyFirst", 1);
    s.copyLast = stageProperty(c, "?CopyLast", 1);
    s.folders = stageProperty(c, "?MakeFolders", 0);
    s.links = stageProperty(c, "?MakeLinks", 0);
    if (s.copyFirst >= 0 && s.copyLast >= 0) {
        if (s.copyFirst > s.copyLast) {
            c.error(find(c, CONTROL_STAGE, "?CopyFirst")->index,
                    "?CopyFirst " + std::to_string(s.copyFirst) + " is above ?CopyLast " + std::to_string(s.copyLast));
            s.copyFirst = s.copyLast = -1;
        } else if (s.copyFirst <= CONTROL_STAGE) {
            c.error(find(c, CONTROL_STAGE, "?CopyFirst")->index,
                    "?CopyFirst: stages 0 to 2 are the setup's own, not copy stages");
            s.copyFirst = s.copyLast = -1;
        } else {
            int32_t held = 0;
            for (const Entry& e : c.entries) held += s.isCopy(e.stage);
            if (!held)
                c.error(find(c, CONTROL_STAGE, "?CopyFirst")->index,
                        "?CopyFirst and ?CopyLast: stages " + std::to_string(s.copyFirst) + " to " +
                            std::to_string(s.copyLast) + " hold nothing");
        }
    }
    struct {
        const char* name;
        int32_t* stage;
        int soft;
    } named[] = {{"?MakeFolders", &s.folders, 1}, {"?MakeLinks", &s.links, 0}};
    for (auto& n : named) {
        if (*n.stage < 0) continue;
        int32_t at = find(c, CONTROL_STAGE, n.name)->index;
        std::string stage = std::to_string(*n.stage);
        if (*n.stage <= CONTROL_STAGE || s.isCopy((uint32_t)*n.stage)) {
            c.error(at, std::string(n.name) + ": stage " + stage + " is not a stage of its own");
            *n.stage = -1;
        } else if (!countIn(c, (uint32_t)*n.stage)) {
            std::string text = std::string(n.name) + ": stage " + stage + " holds nothing";
            if (n.soft) c.warning(at, text);
            else c.error(at, text);
        }
    }
    if (s.folders >= 0 && s.folders == s.links) {
        c.error(find(c, CONTROL_STAGE, "?MakeLinks")->index, "?MakeLinks names the folder stage");
        s.links = -1;
    }
}

void collectInstalled(Check& c) {
    for (const Entry& e : c.entries) {
        std::string name = lowered(e.name);
        if (c.stages.folders >= 0 && e.stage == (uint32_t)c.stages.folders) c.installedFolders.insert(name);
        if (!c.stages.isCopy(e.stage) || e.name[0] == '?') continue;
        c.copiedFiles.insert(name);
        for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
            c.installedFolders.insert(name.substr(0, at));
    }
}

bool installsFile(const Check& c, const std::string& name) { return c.copiedFiles.count(lowered(name)) > 0; }

// A file of a copy stage, a folder of the folder stage, or a folder some copied file lies in.
bool installsTarget(const Check& c, const std::string& name) {
    std::string key = lowered(name);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return c.copiedFiles.count(key) > 0 || c.installedFolders.count(key) > 0;
}

void checkEntries(Check& c) {
    const Stages& s = c.stages;
    std::set<std::pair<uint32_t, std::string>> seen;
    for (const Entry& e : c.entries) {
        std::string name = quoted(e.name);
        if (!seen.insert({e.stage, lowered(e.name)}).second)
            c.error(e.index, name + " is in stage " + std::to_string(e.stage) + " twice");
        bool named = e.stage <= CONTROL_STAGE || s.isCopy(e.stage) ||
                     (s.folders >= 0 && e.stage == (uint32_t)s.folders) ||
                     (s.links >= 0 && e.stage == (uint32_t)s.links);
        if (!named) {
            c.error(e.index, "stage " + std::to_string(e.stage) +
                                 ": not named by ?CopyFirst to ?CopyLast, ?MakeFolders or ?MakeLinks, so " + name +
                                 " is never installed");
            continue;
        }
        if (s.links >= 0 && e.stage == (uint32_t)s.links) {
            bool link = e.name.compare(0, 6, "^PROG\\") == 0 || e.name.compare(0, 6, "^DESK\\") == 0;
            if (!link) {
                c.error(e.index, name + " is not a link, but stage " + std::to_string(e.stage) + " is the link stage");
                continue;
            }
            if (e.text.size() > TEXT_LIMIT) {
                c.error(e.index, "link " + name + ": the command is longer than 255 characters");
                continue;
            }
            LinkCommand parts;
            const char* fault = nullptr;
            if (splitLinkCommand(e.text.c_str(), &parts, &fault)) {
                c.error(e.index, "link " + name + ": " + fault);
                continue;
            }
            std::string target(parts.target, parts.targetLength);
            if (target.empty()) c.error(e.index, "link " + name + ": no target");
            else if (!installsTarget(c, target)) c.error(e.index, "link " + name + ": no stage installs " + quoted(target));
        }
        if (s.isCopy(e.stage) && e.name[0] == '?' && compareIgnoringCase(e.name.c_str(), "?Mode"))
            c.warning(e.index, name + ": the setup reads no property but ?Mode in a copy stage");
        else if (s.isCopy(e.stage) && e.name[0] == '?' && e.text != "n" && e.text != "e" && e.text != "f")
            c.error(e.index, "?Mode: " + quoted(e.text) +
                                 " is not n (ask before replacing a newer file), e (keep existing files) or f (always overwrite)");
    }
    const Entry* uninstaller = find(c, CONTROL_STAGE, uninstallerName);
    if (!uninstaller && (c.flags & CHECK_UNINSTALLER_ADDED))
        c.warning(-1, "no JOV_UI.EXE in stage 2: jov make-setup adds the project's own");
    else if (!uninstaller || uninstaller->size == 0)
        c.error(uninstaller ? uninstaller->index : -1,
                "no JOV_UI.EXE in stage 2: the Uninstall entry would name a program that is not there"
                " (jov make-setup adds the project's own)");
}

// The setup's own verdict on the names, in its words.
void checkNames(Check& c) {
    const char* why = nullptr;
    int32_t bad = firstBadEntryName(c.archive, CONTROL_STAGE, &why);
    if (bad >= 0) c.error(bad, quoted(c.entries[(size_t)bad].name) + ": " + why);
}

void checkProductTexts(Check& c, const char* const* needed, size_t count) {
    for (const Entry& e : c.entries)
        if (e.stage == 0 && e.name[0] == '?' && e.text.size() > TEXT_LIMIT)
            c.error(e.index, e.name + " is longer than 255 characters");
    for (size_t i = 0; i < count; i++)
        if (!find(c, 0, needed[i])) c.error(-1, std::string(needed[i]) + " is missing from stage 0");
}

void checkMainProgram(Check& c) {
    const Entry* main = find(c, 0, "?MainEXE");
    if (main && !main->text.empty() && !installsFile(c, main->text))
        c.error(main->index, "?MainEXE: no copy stage installs " + quoted(main->text));
}

void collectFault(void* context, int32_t entry, const char* text) {
    static_cast<Check*>(context)->error(entry, text);
}

void checkGeneric(Check& c) {
    GenericSettings settings;
    SettingsFaultSink sink{collectFault, &c};
    readGenericSettings(c.archive, &settings, &sink);
    for (int t = 0; t < settings.typeCount; t++) {
        const GenericFileType& type = settings.types[t];
        char field[32];
        if (type.iconFile[0] && !installsFile(c, type.iconFile)) {
            snprintf(field, sizeof field, "?Type%d.Icon", t + 1);
            const Entry* e = find(c, 0, field);
            c.error(e ? e->index : -1, std::string(field) + ": no copy stage installs " + quoted(type.iconFile));
        }
        for (int v = 0; v < type.verbCount; v++)
            if (!installsFile(c, type.verbs[v].program)) {
                std::string name = "?Type" + std::to_string(t + 1) + ".Verb." + type.verbs[v].verb;
                const Entry* e = find(c, 0, name.c_str());
                c.error(e ? e->index : -1, name + ": no copy stage installs " + quoted(type.verbs[v].program));
            }
    }
    std::set<std::string> used;
    for (const char* s : {settings.licence, settings.signatureAlbum, settings.effectsAlbum})
        if (*s) used.insert(lowered(s));
    for (const Entry& e : c.entries) {
        if (e.stage == 0 && e.name[0] == '?' && !isGenericProperty(e.name.c_str()))
            c.warning(e.index, e.name + ": the generic script does not read this property");
        if (e.stage == 0 && e.name[0] == '?' && compareIgnoringCaseN(e.name.c_str(), "?Bitmap", 7) == 0) {
            const char* value = e.text.c_str();
            used.insert(lowered(std::string(value, strcspn(value, ","))));
        }
    }
    for (const Entry& e : c.entries)
        if (e.stage == GENERIC_RESOURCE_STAGE && !used.count(lowered(e.name)))
            c.warning(e.index, quoted(e.name) + " in stage 1: no property names it, so the setup never uses it");
}

void checkDemo(Check& c) {
    static const char* const needed[] = {"?Company", "?WebSite", "?Desc", "?DefLocation", "?DefGroup", "?MainEXE"};
    checkProductTexts(c, needed, sizeof needed / sizeof *needed);
    static const char* const read[] = {"?Company", "?Desc",       "?Major",    "?Minor",  "?Build",
                                       "?Date",    "?DefLocation", "?DefGroup", "?MainEXE", "?WebSite"};
    for (const Entry& e : c.entries) {
        if (e.stage != 0 || e.name[0] != '?') continue;
        bool known = false;
        for (const char* r : read) known |= e.name == r;
        if (!known) c.warning(e.index, e.name + ": the demo script does not read this property");
    }
    static const struct {
        const char* name;
        int kind;
        int optional;
    } resources[] = {{"EULA-JovAV-20071227.txt", RESOURCE_TEXT, 0}, {"JL_logo.bmp", RESOURCE_BITMAP, 0},
                     {"url.bmp", RESOURCE_BITMAP, 0},            {"ifyav2.bmp", RESOURCE_BITMAP, 0},
                     {"Boxes-TV.bmp", RESOURCE_BITMAP, 0},       {"JL_sig-b.jov", RESOURCE_ALBUM, 1},
                     {"JovSetupDJFX.jov", RESOURCE_ALBUM, 1}};
    for (const auto& r : resources) {
        const Entry* e = find(c, 1, r.name);
        if (!e) {
            std::string text = quoted(r.name) + " is missing from stage 1";
            if (r.optional) c.warning(-1, text + ": its sounds stay silent");
            else c.error(-1, text);
        } else if (const char* why = resourceFault(c.archive, e->index, r.kind)) {
            c.error(e->index, quoted(r.name) + " " + why);
        }
    }
}

}  // namespace

int checkScriptByName(const char* name) {
    if (!strcmp(name, "generic")) return CHECK_SCRIPT_GENERIC;
    if (!strcmp(name, "demo")) return CHECK_SCRIPT_DEMO;
    return -1;
}

std::vector<CheckFinding> checkPayload(const PayloadArchive& archive, int script, unsigned flags) {
    Check c{archive, flags, {}, {}, {}, {}, {}};
    readEntries(c);
    checkNames(c);
    checkStages(c);
    collectInstalled(c);
    checkEntries(c);
    if (script == CHECK_SCRIPT_DEMO) {
        checkDemo(c);
    } else {
        checkGeneric(c);
    }
    checkMainProgram(c);
    std::stable_sort(c.findings.begin(), c.findings.end(), [](const CheckFinding& a, const CheckFinding& b) {
        return (uint32_t)a.entry < (uint32_t)b.entry;  // -1 last
    });
    return c.findings;
}
