/*
 * Supplies the shared table of rule-breaking names and the small product archive they are planted
 * in. A test takes a row from badNames and passes it to productEntriesWith, which uses the row's
 * text and kind to decide whether the row replaces a product entry or is added at the end, and in
 * which stage. The tests work out the expected index from that placement, so the two functions and
 * the tests must change together.
 */
#include "tests/payload/bad_names.h"
#include <string.h>

// Each row is meant to break a single rule, since its fault text is searched for inside the
// message returned. NAME_ONLY decides only how the row is planted: in several link rows the name
// is sound and the command is at fault. Reserved device names are matched without regard to case,
// extension or a space before the dot, as com1, nul.txt and LPT9 .log show.
std::vector<BadName> badNames() {
    return {
        {"file", "Help\\ReadMe.txt.", nullptr, "ends in a dot or a space", NAME_ONLY},
        {"file", "Help \\ReadMe.txt", nullptr, "ends in a dot or a space", NAME_ONLY},
        {"file", "ReadMe.txt:hidden", nullptr, "contains ':'", NAME_ONLY},
        {"file", "Read*.txt", nullptr, "contains '*'", NAME_ONLY},
        {"file", "Read?.txt", nullptr, "contains '?'", NAME_ONLY},
        {"file", "Read\"Me.txt", nullptr, "contains '\"'", NAME_ONLY},
        {"file", "Read<Me.txt", nullptr, "contains '<'", NAME_ONLY},
        {"file", "Read>Me.txt", nullptr, "contains '>'", NAME_ONLY},
        {"file", "Read|Me.txt", nullptr, "contains '|'", NAME_ONLY},
        {"file", "Read\x01Me.txt", nullptr, "control character", NAME_ONLY},
        {"file", "CON", nullptr, "reserved device name", NAME_ONLY},
        {"file", "Help\\nul.txt", nullptr, "reserved device name", NAME_ONLY},
        {"file", "com1", nullptr, "reserved device name", NAME_ONLY},
        {"file", "LPT9 .log", nullptr, "reserved device name", NAME_ONLY},
        {"file", "CONIN$.txt", nullptr, "reserved device name", NAME_ONLY},
        {"file", "Help\\conout$", nullptr, "reserved device name", NAME_ONLY},
        {"folder", "CLOCK$", nullptr, "reserved device name", NAME_ONLY},
        {"folder", "Albums\\AUX", nullptr, "reserved device name", NAME_ONLY},
        {"folder", "Albums.", nullptr, "ends in a dot or a space", NAME_ONLY},
        {"link", "^PROG\\Group\\Bad:Name", "readme.txt", "contains ':'", NAME_ONLY},
        {"link", "^DESK\\C:\\x", "readme.txt", "drive letter", NAME_ONLY},
        {"link", "^PROG\\Group\\PRN", "readme.txt", "reserved device name", NAME_ONLY},
        {"link", "^PROG\\Group\\Up", "..\\..\\x.exe /x", "'..' component", NAME_ONLY},
        {"link", "^PROG\\Group\\Drive", "C:\\Windows\\notepad.exe", "drive letter", NAME_ONLY},
        {"link", "^PROG\\Group\\Root", "\\x.exe", "absolute", NAME_ONLY},
        {"link", "^DESK\\Stream", "readme.txt:evil /x", "contains ':'", NAME_ONLY},
        {"link", "^DESK\\Quoted", "\"..\\Read Me.txt\" /x", "'..' component", NAME_ONLY},
        {"property", "?Bad:Name", "1", "contains ':'", NAME_ONLY},
        {"property", "?Company", "Jov\\Labs", "contains '\\'", COMPANY_TEXT},
        {"property", "?Desc", "Windows NT\\CurrentVersion", "contains '\\'", PRODUCT_TEXT},
        {"property", "?Desc", "Jov.", "ends in a dot or a space", PRODUCT_TEXT},
        {"property", "?Build", "117\\Run", "contains '\\'", VERSION_TEXT},
        {"property", "?MainEXE", "..\\JovAV.exe", "'..' component", MAIN_EXE_TEXT},
        {"property", "?MainEXE", "C:\\JovAV.exe", "drive letter", MAIN_EXE_TEXT},
        // A file type's programs and icon lie in the installation folder too.
        {"property", "?Type1.Verb.open", "..\\..\\x.e \"%1\"", "'..' component", TYPE_TEXT},
        {"property", "?Type1.Verb.View", "\"C:\\Tools\\View.exe\" /view", "drive letter", TYPE_TEXT},
        {"property", "?Type1.Verb.Play", "CONOUT$ \"%1\"", "reserved device name", TYPE_TEXT},
        {"property", "?Type1.Icon", "\\Windows\\x.ico,0", "absolute", TYPE_TEXT},
    };
}

std::vector<PackEntry> productEntriesWith(const BadName* bad) {
    PackEntry uninstaller = textEntry(2, "JOV_UI.EXE", "a stand-in");
    PackEntry readme = textEntry(10, "readme.txt", "Read me.");
    // The stage 2 properties give the later entries their meaning: files are copied from stage 10,
    // folders made from stage 20 and links from stage 21. Changing a stage number here means
    // changing the matching property, and the order matters because tests count on ?Desc being
    // entry 0.
    std::vector<PackEntry> entries = {
        textEntry(0, "?Desc", "Jov Rules Product"),
        textEntry(2, "?CopyFirst", "10"),
        textEntry(2, "?CopyLast", "10"),
        textEntry(2, "?MakeFolders", "20"),
        textEntry(2, "?MakeLinks", "21"),
        uninstaller,
        textEntry(10, "?Mode", "n"),
        readme,
        textEntry(20, "Templates", ""),
        textEntry(21, "^PROG\\Jov Rules\\Read Me", "readme.txt"),
    };
    if (bad && bad->text != NAME_ONLY) {
        // A product text at fault by its value: the setup reads it from stage 0.
        for (PackEntry& e : entries)
            if (e.stage == 0 && e.name == bad->name) e = textEntry(0, bad->name, bad->value);
        // ?Desc was overwritten in place by the loop above, so adding it again would give the
        // product two of them. The other properties with a bad value are not in the list yet and
        // are appended to stage 0.
        if (strcmp(bad->name, "?Desc")) entries.push_back(textEntry(0, bad->name, bad->value));
    } else if (bad) {
        // The kind picks the stage whose rules will judge the name: 10 for a file, 20 for a
        // folder, 21 for a link, and 0 for a property.
        uint32_t stage = !strcmp(bad->kind, "file") ? 10 : !strcmp(bad->kind, "folder") ? 20
                         : !strcmp(bad->kind, "link") ? 21 : 0;
        // Files and folders have a null value in the table, which becomes empty content here.
        entries.push_back(textEntry(stage, bad->name, bad->value ? bad->value : ""));
    }
    return entries;
}
