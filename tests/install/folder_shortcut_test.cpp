/*
 * Creates folder paths and shell shortcuts through the engine and checks them on disk and in the
 * log. Shortcuts are read back through the shell's own COM objects, so COM is initialised for
 * those tests and the archive with the link entries is loaded. Folder creation remembers the last
 * path in setup, which decides whether a folder is recorded again, so the expected records depend
 * on the order of the calls. The step functions return 0 or 1, the stage functions an ANSWER_
 * value.
 */
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <fstream>
#include "engine_support.h"
#include "install/engine_flags.h"
#include "install/folder_path.h"
#include "install/extract_entry.h"
#include "install/shortcuts.h"
#include "app/page_protocol.h"

namespace {

struct Folders : ::testing::Test {
    std::string folder;
    void SetUp() override {
        folder = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        resetEngine(folder);
    }
};

TEST_F(Folders, CreatedLevelsAreRecordedOnceAndAnExistingOneAsExisting) {
    std::string a = folder + "A", ab = a + "\\B", abc = ab + "\\C";
    CreateDirectoryA(a.c_str(), nullptr);
    // A exists, so only B and C are created and recorded, from the top down. The repeated call
    // matches the remembered path and adds nothing; A differs from it and is therefore looked at
    // and recorded as existing.
    EXPECT_EQ(0, createFolderPath(abc.c_str(), 0));
    EXPECT_EQ(0, createFolderPath(abc.c_str(), 0));  // the memo: nothing more
    EXPECT_EQ(0, createFolderPath(a.c_str(), 0));
    std::vector<std::string> expected = {"CD=\"" + ab + "\",\"c\"", "CD=\"" + abc + "\",\"c\"",
                                         "CD=\"" + a + "\",\"e\""};
    EXPECT_EQ(expected, logLines());
    EXPECT_TRUE(GetFileAttributesA(abc.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Folders, DriveRootGivesOneExistingRecordAndNoLogGivesNone) {
    EXPECT_EQ(0, createFolderPath("C:\\", 0));
    std::string deep = folder + "X\\Y";
    EXPECT_EQ(0, createFolderPath(deep.c_str(), NoLog));
    EXPECT_TRUE(fileExists(deep));
    EXPECT_EQ(std::vector<std::string>{"CD=\"C:\\\",\"e\""}, logLines());
}

TEST_F(Folders, RefusedPathsEmptyTheMemo) {
    std::string file = folder + "File";
    writeFileText(file, "in the way", 0);
    // Empty, network, relative and drive-relative paths, a path through a plain file, and one of
    // 300 characters.
    const std::string refused[] = {"", "\\\\server\\share\\dir", "relative\\dir", "C:relative", file + "\\Below",
                                   std::string(300, 'x')};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        // Puts a known path into the memo first, so that the empty string below shows that the
        // refusal cleared it. NoLog keeps this step out of the log, which has to be empty at the
        // end.
        ASSERT_EQ(0, createFolderPath("C:\\", NoLog));
        EXPECT_EQ(1, createFolderPath(path.c_str(), 0));
        EXPECT_STREQ("", setup.lastFolderPath);
    }
    EXPECT_TRUE(logLines().empty());
}

// The shortcut as the shell reads it back, plus the show command stored at offset 60.
struct LoadedLink {
    std::string target, arguments;
    uint32_t showCommand;
};

// Needs COM initialised on the calling thread, as Shortcuts::SetUp does. If the link cannot be
// loaded the strings stay empty, which the comparisons in the tests then report.
LoadedLink loadLink(const std::string& path) {
    LoadedLink loaded = {"", "", 0};
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return loaded;
    WCHAR wide[MAX_PATH];
    // IPersistFile takes wide paths only, while the engine and the tests use the ANSI code page.
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char text[MAX_PATH] = "";
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        link->GetPath(text, MAX_PATH, nullptr, 0);
        loaded.target = text;
        link->GetArguments(text, MAX_PATH);
        loaded.arguments = text;
    }
    if (file) file->Release();
    link->Release();
    std::string bytes = readFileText(path);
    // Four bytes from offset 60 end at 64, so a shorter file leaves showCommand at 0.
    if (bytes.size() >= 64) memcpy(&loaded.showCommand, bytes.data() + 60, 4);
    return loaded;
}

struct Shortcuts : Folders {
    void SetUp() override {
        Folders::SetUp();
        ASSERT_EQ(0, loadTestArchive("engine.jsa"));
        // Comes after the base SetUp and is paired with CoUninitialize in TearDown; loadLink
        // releases its objects before that.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Shortcuts, LinkStageGivesShortcutsThatLoadBack) {
    // Lower case on purpose: the folder prefix has to be recognised in any case, and the link must
    // still land on the desktop.
    patchEntryName(entryIndex(21, "^DESK\\Jov Playlist Templates"), "^desk\\Jov Playlist Templates");
    EXPECT_EQ(ANSWER_DONE, makeLinks(0, 7));
    std::string group = setup.groupFolder, desktop = setup.desktopFolder, product = setup.installFolder;
    // None of the targets has been copied in this test; the shortcuts are made all the same.
    const struct {
        std::string path, target, arguments;
    } links[] = {
        {group + "Jov Player\\Surf Jov Files.lnk", product + "JovPlay.exe", "/MyMusic /Surf"},
        {desktop + "Jov Playlist Templates.lnk", product + "Templates", ""},
        {group + "Jov Player\\Read Me.lnk", product + "readme.txt", ""},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.path);
        LoadedLink loaded = loadLink(l.path);
        EXPECT_EQ(l.target, loaded.target);
        EXPECT_EQ(l.arguments, loaded.arguments);
        EXPECT_EQ(static_cast<uint32_t>(SW_SHOW), loaded.showCommand);
    }
    std::string groupBase = group.substr(0, group.size() - 1), desktopBase = desktop.substr(0, desktop.size() - 1);
    // The group folder Jov Player is recorded twice: as created for the first link, and as
    // existing for the third, because the desktop link between them replaced the remembered path.
    std::vector<std::string> expected = {
        "CD=\"" + groupBase + "\",\"c\"",
        "CD=\"" + group + "Jov Player\",\"c\"",
        "WL=\"" + links[0].path + "\",\"f\"",
        "CD=\"" + desktopBase + "\",\"c\"",
        "WL=\"" + links[1].path + "\",\"f\"",
        "CD=\"" + group + "Jov Player\",\"e\"",
        "WL=\"" + links[2].path + "\",\"f\"",
    };
    EXPECT_EQ(expected, logLines());
}

TEST_F(Shortcuts, QuotedTargetKeepsItsBlanks) {
    ASSERT_EQ(0, makeLinkFromEntry(entryIndex(41, "^PROG\\Quoted")));
    LoadedLink loaded = loadLink(std::string(setup.groupFolder) + "Quoted.lnk");
    // The quotes around the target end the path at the right place and are dropped, while the
    // quotes inside the arguments are kept as they are.
    EXPECT_EQ(std::string(setup.installFolder) + "Help\\Read Me Too.txt", loaded.target);
    EXPECT_EQ("/p \"two words\"", loaded.arguments);
}

TEST_F(Shortcuts, NoLinkStageIsNoError) {
    setup.controlStage = 99;
    EXPECT_EQ(ANSWER_DONE, makeLinks(0, 4));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(Shortcuts, AbortIsSeenAfterTheFirstShortcut) {
    // The request is there before the stage starts, but it is looked at only after a link has been
    // made, so exactly the first one exists.
    setup.abortRequested = 1;
    EXPECT_EQ(ANSWER_ABORTED, makeLinks(0, 7));
    EXPECT_TRUE(fileExists(std::string(setup.groupFolder) + "Jov Player\\Surf Jov Files.lnk"));
    EXPECT_FALSE(fileExists(std::string(setup.desktopFolder) + "Jov Playlist Templates.lnk"));
}

// The links are made in archive order: one that cannot be made ends the stage with
// those before it in place and logged, and none after it.
TEST_F(Shortcuts, AnUnusableEntryStopsTheStageAfterTheLinksBeforeIt) {
    // ^LINK is neither the ^PROG nor the ^DESK prefix, so the second entry has no folder to go to.
    // The Read Me link behind it would be fine by itself and has to be missing.
    patchEntryName(entryIndex(21, "^DESK\\Jov Playlist Templates"), "^LINK\\Jov Playlist Templates");
    EXPECT_EQ(ANSWER_FAILED, makeLinks(0, 3));
    std::string group = setup.groupFolder, first = group + "Jov Player\\Surf Jov Files.lnk";
    EXPECT_EQ(std::string(setup.installFolder) + "JovPlay.exe", loadLink(first).target);
    EXPECT_FALSE(fileExists(group + "Jov Player\\Read Me.lnk"));
    EXPECT_EQ("WL=\"" + first + "\",\"f\"", logLines().back());
}

TEST_F(Shortcuts, NamesAndTargetsReachingOutsideAreRefused) {
    int32_t named = entryIndex(41, "^PROG\\patchme\\escape");
    // Parent steps behind either prefix, a drive path behind a prefix, and an unknown prefix. Each
    // has to return 1 without creating a folder, since the log is checked to be empty at the end.
    const char* names[] = {"^PROG\\..\\..\\escape", "^DESK\\..\\escape", "^PROG\\C:\\escape", "^LINK\\escape"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        patchEntryName(named, name);
        EXPECT_EQ(1, makeLinkFromEntry(named));
    }
    int32_t target = entryIndex(41, "^PROG\\Bad Target");
    // The link name stays as it was; only the command text changes, to a target above the install
    // folder, one elsewhere on the drive, and a quoted one with a blank.
    for (const char* command : {"..\\..\\outside.exe /x", "C:\\outside.exe", "\"..\\out side.exe\" /x"}) {
        SCOPED_TRACE(command);
        patchEntryText(target, command);
        EXPECT_EQ(1, makeLinkFromEntry(target));
    }
    strcpy(setup.groupFolder, "\\");  // a shell folder that was not found
    // This name is harmless, so the refusal can only come from the base folder: with a lone
    // backslash the link would land in the root of the drive.
    patchEntryName(named, "^PROG\\rootlink");
    EXPECT_EQ(1, makeLinkFromEntry(named));
    EXPECT_FALSE(fileExists("\\rootlink.lnk"));
    EXPECT_TRUE(logLines().empty());
    EXPECT_FALSE(fileExists(folder + "escape.lnk"));
    EXPECT_FALSE(fileExists("C:\\jovtest\\escape.lnk"));
}

TEST_F(Shortcuts, FailedSaveFailsTheStepAndIsNotRecorded) {
    std::string blocked = folder + "Blocked.lnk";  // a folder where the file should go
    CreateDirectoryA(blocked.c_str(), nullptr);
    // Saving fails because a folder already has the name of the file. Logging is on, so folder
    // records are possible, but a WL record may be written only after a successful save.
    EXPECT_EQ(1, createShortcut(blocked.c_str(), "C:\\x.exe", "", 0));
    for (const std::string& line : logLines()) EXPECT_EQ(std::string::npos, line.find("WL=")) << line;
}

TEST_F(Shortcuts, ReadOnlyShortcutIsReplaced) {
    std::string path = folder + "Old.lnk";
    writeFileText(path, "not a shortcut", 0);
    // A plain save over a read-only file would be denied, so the engine has to deal with the
    // attribute itself. The loaded arguments prove that a real shortcut took the place of the
    // text.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, createShortcut(path.c_str(), "C:\\target.exe", "/a b", NoLog));
    EXPECT_EQ("/a b", loadLink(path).arguments);
    EXPECT_TRUE(logLines().empty() || logLines().back().find("WL=") == std::string::npos);
}

}  // namespace

namespace {

// A stage property that is present but names no stage counts as missing, never as -1
// ("every stage"): no shortcuts and no copy instead of a failure after the copy.
TEST_F(Shortcuts, StagePropertiesThatNameNoStageCountAsMissing) {
    const struct {
        const char* what;
        int32_t controlStage;
        int32_t links, copy;
    } cases[] = {
        {"missing", 50, ANSWER_DONE, ANSWER_FAILED},
        {"empty", 51, ANSWER_DONE, ANSWER_FAILED},
        {"not a number", 52, ANSWER_DONE, ANSWER_FAILED},
        {"beyond 32 bits", 53, ANSWER_DONE, ANSWER_FAILED},
        {"a stage number", 54, ANSWER_DONE, ANSWER_DONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = scratchFolder("stage property");
        resetEngine(root);
        // Set after resetEngine, which resets the engine's part of setup. Each control stage from
        // 50 to 54 holds one variant of the properties, and only 54 names real stages.
        setup.controlStage = c.controlStage;
        // Without a link stage there is nothing to do, which is a success; without a copy range
        // the copy cannot run, which is a failure. The file checks confirm that neither step did
        // anything in those rows.
        EXPECT_EQ(c.links, makeLinks(0, 1));
        EXPECT_EQ(c.controlStage == 54, fileExists(std::string(setup.groupFolder) + "Jov Player\\Surf Jov Files.lnk"));
        EXPECT_EQ(c.copy, runCopyStages());
        EXPECT_EQ(c.controlStage == 54, fileExists(std::string(setup.installFolder) + "readme.txt"));
    }
}

}  // namespace
