// jov check, and the check inside jov pack: one message per fault, with the manifest
// line to blame, for payloads a script cannot install.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string>
#include "tests/payload/jov_run.h"

namespace {

// A product the generic script installs; line numbers matter to the cases below.
const char goodManifest[] =
    "# Acme Notes\n"                                         // 1
    "property 0 ?Company = Acme Tools\n"                     // 2
    "property 0 ?Desc = Acme Notes 1.2\n"                    // 3
    "property 0 ?MainEXE = Notes.exe\n"                      // 4
    "property 0 ?Licence = licence.txt\n"                    // 5
    "property 0 ?Bitmap4 = logo.bmp,30,30\n"                 // 6
    "property 0 ?EffectsAlbum = fx.jov\n"                    // 7
    "property 0 ?Windows = XP Vista 7\n"                     // 8
    "property 0 ?Type1 = .anote\n"                           // 9
    "property 0 ?Type1.Class = AcmeNotes.Page\n"             // 10
    "property 0 ?Type1.Verb.open = Notes.exe \"%1\"\n"       // 11
    "file 1 licence.txt = licence.txt\n"                     // 12
    "file 1 logo.bmp = logo.bmp\n"                           // 13
    "stored 1 fx.jov = " JOV_TEST_ALBUM "\n"                 // 14
    "file 2 JOV_UI.EXE = program.bin\n"                      // 15
    "property 2 ?CopyFirst = 10\n"                           // 16
    "property 2 ?CopyLast = 11\n"                            // 17
    "property 2 ?MakeFolders = 20\n"                         // 18
    "property 2 ?MakeLinks = 21\n"                           // 19
    "property 10 ?Mode = n\n"                                // 20
    "file 10 Notes.exe = program.bin\n"                      // 21
    "file 10 Help\\ReadMe.txt = licence.txt\n"               // 22
    "file 11 Extra.txt = licence.txt\n"                      // 23
    "folder 20 Pages\n"                                      // 24
    "link 21 ^PROG\\Acme Notes = Notes.exe\n"                // 25
    "link 21 ^DESK\\Help = Help\n";                          // 26

// A 2 x 2 BMP with 24-bit pixels: file header, information header, two padded rows.
std::string tinyBitmap() {
    const unsigned char bytes[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,     // info header ...
        16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};                // pixel rows
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct JovCheck : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char pattern[] = "/tmp/jov-check-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        writeFile(dir + "/licence.txt", std::string(3000, 'L'));  // deflates well
        writeFile(dir + "/program.bin", "MZ stand-in program");
        writeFile(dir + "/logo.bmp", tinyBitmap());
    }
    void TearDown() override { system(("rm -rf " + dir).c_str()); }

    // The good manifest with one text replaced and lines added at its end.
    std::string manifest(const std::string& from, const std::string& to, const std::string& extra = "") {
        std::string text = goodManifest;
        if (!from.empty()) {
            size_t at = text.find(from);
            EXPECT_NE(std::string::npos, at) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        writeFile(dir + "/m.txt", text + extra);
        return dir + "/m.txt";
    }
    JovRun check(const std::string& path, const std::string& options = "") {
        JovRun run = jov("check " + path + options);
        // Messages name the manifest as given; the test reads them without the folder.
        for (size_t at; (at = run.output.find(dir + "/")) != std::string::npos;) run.output.erase(at, dir.size() + 1);
        return run;
    }
};

TEST_F(JovCheck, TheGoodProductPassesWithoutAWord) {
    JovRun run = check(manifest("", ""));
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("m.txt: the generic script can install it\n", run.output);
}

TEST_F(JovCheck, RefusesWhatTheScriptCannotInstall) {
    const std::string longText(256, 'x');
    struct Case {
        const char* fault;
        std::string from, to, extra;
        std::string message;
    };
    const Case cases[] = {
        {"no main program", "property 0 ?MainEXE = Notes.exe\n", "", "", "m.txt: ?MainEXE is missing"},
        {"main program not copied", "?MainEXE = Notes.exe", "?MainEXE = Other.exe", "",
         "m.txt:4: ?MainEXE: no copy stage installs 'Other.exe'"},
        {"copy stage not a number", "?CopyFirst = 10", "?CopyFirst = 3.99", "",
         "m.txt:16: ?CopyFirst: '3.99' is not a stage number"},
        {"copy stage empty", "?CopyLast = 11", "?CopyLast =", "", "m.txt:17: ?CopyLast: '' is not a stage number"},
        {"copy stage out of range", "?CopyLast = 11", "?CopyLast = 4294967296", "",
         "m.txt:17: ?CopyLast: '4294967296' is not a stage number"},
        {"link stage not a number", "?MakeLinks = 21", "?MakeLinks = none", "",
         "m.txt:19: ?MakeLinks: 'none' is not a stage number"},
        {"copy stages reversed", "?CopyFirst = 10", "?CopyFirst = 12", "", "m.txt:16: ?CopyFirst 12 is above ?CopyLast 11"},
        {"copy stages hold nothing", "?CopyFirst = 10\nproperty 2 ?CopyLast = 11", "?CopyFirst = 12\nproperty 2 ?CopyLast = 13",
         "", "m.txt:16: ?CopyFirst and ?CopyLast: stages 12 to 13 hold nothing"},
        {"link stage holds nothing", "?MakeLinks = 21", "?MakeLinks = 22", "", "m.txt:19: ?MakeLinks: stage 22 holds nothing"},
        {"link stage is a copy stage", "?MakeLinks = 21", "?MakeLinks = 10", "",
         "m.txt:19: ?MakeLinks: stage 10 is not a stage of its own"},
        {"stage no property names", "", "", "file 12 Lost.txt = licence.txt\n",
         "m.txt:27: stage 12: not named by ?CopyFirst to ?CopyLast, ?MakeFolders or ?MakeLinks, so 'Lost.txt' is never installed"},
        {"version not a number", "", "", "property 0 ?Minor = 2a\n",
         "m.txt:27: ?Minor: '2a' is not a number from 0 to 4294967295"},
        {"version out of range", "", "", "property 0 ?Build = 4294967296\n",
         "m.txt:27: ?Build: '4294967296' is not a number from 0 to 4294967295"},
        {"installation folder too long", "", "", "property 0 ?DefLocation = :" + std::string(253, 'f') + "\n",
         "m.txt:27: ?DefLocation: the installation folder it makes is longer than 255 characters"},
        {"group too long", "", "", "property 0 ?DefGroup = " + std::string(159, 'g') + "\n",
         "m.txt:27: ?DefGroup is longer than 158 characters: below the programs folder it would pass 255"},
        {"copy mode unknown", "?Mode = n", "?Mode = x", "",
         "m.txt:20: ?Mode: 'x' is not n (ask before replacing a newer file), e (keep existing files) or f (always overwrite)"},
        {"margin negative", "logo.bmp,30,30", "logo.bmp,-5,30", "", "m.txt:6: ?Bitmap4: margins are 0 to 4096 pixels"},
        {"margin too wide", "logo.bmp,30,30", "logo.bmp,30,99999", "", "m.txt:6: ?Bitmap4: margins are 0 to 4096 pixels"},
        {"finish box unknown", "", "", "property 0 ?RunAtEnd = maybe\n", "m.txt:27: ?RunAtEnd: write checked, unchecked or none"},
        {"licence missing", "?Licence = licence.txt", "?Licence = eula.txt", "",
         "m.txt:5: ?Licence: no entry 'eula.txt' in stage 1"},
        {"bitmap missing", "?Bitmap4 = logo.bmp", "?Bitmap4 = gone.bmp", "", "m.txt:6: ?Bitmap4: no entry 'gone.bmp' in stage 1"},
        {"bitmap not a BMP", "file 1 logo.bmp = logo.bmp", "file 1 logo.bmp = licence.txt", "",
         "m.txt:13: ?Bitmap4: 'logo.bmp' is not a complete BMP file"},
        {"bitmap fields", "logo.bmp,30,30", "logo.bmp,30", "",
         "m.txt:6: ?Bitmap4: write ENTRY or ENTRY,MARGINX,MARGINY[,FLAGS] with decimal numbers"},
        {"album not an album", "stored 1 fx.jov = " JOV_TEST_ALBUM, "stored 1 fx.jov = licence.txt", "",
         "m.txt:14: ?EffectsAlbum: 'fx.jov' is not a valid album"},
        {"album deflated", "stored 1 fx.jov = " JOV_TEST_ALBUM, "file 1 fx.jov = licence.txt", "",
         "m.txt:14: ?EffectsAlbum: 'fx.jov' must be stored, not deflated (the player reads it in place)"},
        {"link to nothing", "^PROG\\Acme Notes = Notes.exe", "^PROG\\Acme Notes = Gone.exe /x", "",
         "m.txt:25: link '^PROG\\Acme Notes': no stage installs 'Gone.exe'"},
        {"quoted link to nothing", "", "", "link 21 ^PROG\\View = \"Gone Dir\\View.exe\" /x\n",
         "m.txt:27: link '^PROG\\View': no stage installs 'Gone Dir\\View.exe'"},
        {"duplicate name", "", "", "file 10 notes.EXE = program.bin\n", "m.txt:27: 'notes.EXE' is in stage 10 twice"},
        {"file in the link stage", "", "", "file 21 Stray.txt = licence.txt\n",
         "m.txt:27: 'Stray.txt' is not a link, but stage 21 is the link stage"},
        {"text too long", "?Desc = Acme Notes 1.2", "?Desc = " + longText, "",
         "m.txt:3: the text is longer than 255 bytes: '" + longText + "'"},
        {"unknown Windows", "XP Vista 7", "XP Vista 10", "",
         "m.txt:8: ?Windows: unknown version '10' (95 98 Me 9x NT3 NT4 2000 XP Vista 7 NT)"},
        {"not an extension", "?Type1 = .anote", "?Type1 = anote", "",
         "m.txt:9: ?Type1: 'anote': an extension must be '.' and a name"},
        {"a system extension", "?Type1 = .anote", "?Type1 = .EXE", "",
         "m.txt:9: ?Type1: '.EXE': the extension is an executable or system type"},
        {"a system class", "?Type1.Class = AcmeNotes.Page", "?Type1.Class = exefile", "",
         "m.txt:10: ?Type1.Class: 'exefile': the class is an executable or system class"},

        {"type without class", "property 0 ?Type1.Class = AcmeNotes.Page\n", "", "", "m.txt: ?Type1.Class is missing"},
        {"verb program not copied", "open = Notes.exe", "open = Gone.exe", "",
         "m.txt:11: ?Type1.Verb.open: no copy stage installs 'Gone.exe'"},
    };
    for (const Case& c : cases) {
        JovRun run = check(manifest(c.from, c.to, c.extra));
        EXPECT_EQ(1, run.status) << c.fault << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.message + "\n")) << c.fault << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("can install it")) << c.fault;
    }
}

TEST_F(JovCheck, SoftFindingsWarnAndPass) {
    struct Case {
        const char* finding;
        std::string from, to, extra, message;
    };
    const Case cases[] = {
        {"property not read", "", "", "property 0 ?Colour = red\n",
         "m.txt:27: warning: ?Colour: the generic script does not read this property"},
        {"empty folder stage", "folder 20 Pages\n", "", "", "m.txt:18: warning: ?MakeFolders: stage 20 holds nothing"},
        {"no such slot", "?Bitmap4 = logo.bmp,30,30", "?Bitmap9 = logo.bmp,30,30", "",
         "m.txt:6: warning: ?Bitmap9: the generic script does not read this property"},
        {"stage 1 entry nobody names", "", "", "file 1 spare.txt = licence.txt\n",
         "m.txt:27: warning: 'spare.txt' in stage 1: no property names it, so the setup never uses it"},
        {"no uninstaller: make-setup adds it", "file 2 JOV_UI.EXE = program.bin\n", "", "",
         "m.txt: warning: no JOV_UI.EXE in stage 2: jov make-setup adds the project's own"},
    };
    for (const Case& c : cases) {
        JovRun run = check(manifest(c.from, c.to, c.extra));
        EXPECT_EQ(0, run.status) << c.finding << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.message + "\n")) << c.finding << "\n" << run.output;
    }
}

// What the setup fills in itself may be left out, one property at a time, and a name
// is read in any case, as the setup's lookup reads it.
TEST_F(JovCheck, OptionalPropertiesMayBeLeftOutAndNamesIgnoreCase) {
    const std::string optional[] = {
        "property 0 ?Major = 1\n",     "property 0 ?Minor = 2\n",
        "property 0 ?Build = 40\n",    "property 0 ?Date = 03 Mar 2011 09:15:00\n",
        "property 0 ?WebSite = www.acme-tools.example\n", "property 0 ?DefLocation = :\\Program Files\\Acme\n",
        "property 0 ?DefGroup = Acme\n", "property 0 ?MainArgs = /tour\n",
        "property 0 ?RunAtEnd = none\n", "property 0 ?Windows = XP Vista 7\n",
    };
    std::string all;
    for (const std::string& line : optional) all += line;
    for (const std::string& left : optional) {
        std::string extra = all;
        extra.erase(extra.find(left), left.size());
        JovRun run = check(manifest("property 0 ?Windows = XP Vista 7\n", "", extra));
        EXPECT_EQ(0, run.status) << left << run.output;
        EXPECT_EQ("m.txt: the generic script can install it\n", run.output) << left;
    }
    JovRun mixed = check(manifest("?MainEXE = Notes.exe", "?MainExe = Notes.exe", "property 0 ?RUNATEND = Unchecked\n"));
    EXPECT_EQ("m.txt: the generic script can install it\n", mixed.output);
}

TEST_F(JovCheck, TheDemoScriptNeedsItsOwnResources) {
    JovRun run = check(manifest("", ""), " --script demo");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.output.find("m.txt: 'EULA-JovAV-20071227.txt' is missing from stage 1\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("m.txt: ?WebSite is missing from stage 0\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("m.txt:5: warning: ?Licence: the demo script does not read")) << run.output;
}

TEST_F(JovCheck, PackChecksFirstAndWritesNothingWhenRefused) {
    std::string broken = manifest("?MakeLinks = 21", "?MakeLinks = none");
    JovRun pack = jov("pack " + broken + " -o " + dir + "/a.bin");
    EXPECT_EQ(1, pack.status);
    EXPECT_NE(std::string::npos, pack.output.find("m.txt:19: ?MakeLinks: 'none' is not a stage number")) << pack.output;
    EXPECT_FALSE(exists(dir + "/a.bin"));

    // Told not to check, it packs; the archive then gets the same verdict without lines.
    ASSERT_EQ(0, jov("pack " + broken + " --no-check -o " + dir + "/a.bin").status);
    JovRun run = check(dir + "/a.bin");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.output.find("a.bin: ?MakeLinks: 'none' is not a stage number\n")) << run.output;

    // Only make-setup adds the uninstaller: a packed archive without one is refused.
    std::string bare = manifest("file 2 JOV_UI.EXE = program.bin\n", "");
    JovRun packBare = jov("pack " + bare + " -o " + dir + "/b.bin");
    EXPECT_EQ(1, packBare.status);
    EXPECT_NE(std::string::npos, packBare.output.find("no JOV_UI.EXE in stage 2: the Uninstall entry")) << packBare.output;
    ASSERT_EQ(0, jov("pack " + bare + " --no-check -o " + dir + "/b.bin").status);
    EXPECT_EQ(1, check(dir + "/b.bin").status);
}

TEST_F(JovCheck, UsageErrorsAnswerTwo) {
    for (const char* args : {"check", "check a b", "check m.txt --script other"})
        EXPECT_EQ(2, jov(args).status) << args;
}

}  // namespace
