// One removal step on the machine, under Wine: through the checked handle (the way
// of Vista and later) and by name with every level checked for a link (the way of
// 2000 and XP, chosen here by leaving the functions out). with_folder_link.sh makes
// the links with ln -s before it runs these tests.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include "common/fixed_text.h"
#include "uninstall/removal_steps.h"

namespace {

const std::string base = "C:\\JovUninstallTest\\links";
const std::string app = base + "\\Jov Test";
const std::string victim = base + "\\Victim\\victim.txt";

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void writeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f) << path;
    DWORD written;
    WriteFile(f, "x", 1, &written, nullptr);
    CloseHandle(f);
}

RemovalStep step(int action, const std::string& path) {
    return RemovalStep{action, path.c_str(), static_cast<uint32_t>(path.size()), ""};
}

std::string desktop() {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE);
    return path;
}

FileRemoval throughHandles() {
    RemovalContext context = {};
    copyText(context.desktopFolders[0], desktop().c_str());
    FileRemoval removal;
    prepareFileRemoval(context, &removal);
    return removal;
}

TEST(RemovalSteps, LinksAreRefusedAndEverythingElseGoesEitherWay) {
    DWORD link = GetFileAttributesA((app + "\\Data").c_str());
    if (link == INVALID_FILE_ATTRIBUTES || !(link & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no folder link in " << app;
    FileRemoval handles = throughHandles();
    ASSERT_TRUE(handles.finalPathByHandle && handles.informationByHandle && handles.setInformationByHandle);
    const FileRemoval byName = {};
    const struct {
        const char* what;
        int action;
        std::string path;
        int throughHandle, byName;  // the outcomes; -1 not a case there
        bool gone;
    } cases[] = {
        {"plain file", RemoveFile, app + "\\plain.txt", StepRemoved, StepRemoved, true},
        {"read-only file", RemoveFile, app + "\\readonly.txt", StepRemoved, StepRemoved, true},
        {"missing file", RemoveFile, app + "\\missing.txt", StepRemoved, StepRemoved, true},
        {"a folder named as a file", RemoveFile, app + "\\Full", StepFailed, StepFailed, false},
        {"empty folder, trailing backslash", RemoveFolder, app + "\\Empty\\", StepRemoved, StepRemoved, true},
        {"folder that holds a file", RemoveFolder, app + "\\Full", StepKeptNotEmpty, StepKeptNotEmpty, false},
        {"file behind a folder link", RemoveFile, app + "\\Data\\victim.txt", StepElsewhere, StepThroughLink, false},
        // Links to files came with Vista, so the way by name never meets one; Wine shows
        // such a link as a plain file, and deleting it by name deletes what it points to.
        {"file that is a link", RemoveFile, app + "\\linked.txt", StepElsewhere, -1, false},
        {"folder that is a link", RemoveFolder, app + "\\Data", StepElsewhere, StepThroughLink, false},
    };
    for (int pass = 0; pass < 2; pass++) {
        const FileRemoval& removal = pass == 0 ? handles : byName;
        SCOPED_TRACE(pass == 0 ? "through the handle" : "by name");
        writeFile(victim);
        writeFile(app + "\\plain.txt");
        writeFile(app + "\\readonly.txt", FILE_ATTRIBUTE_READONLY);
        CreateDirectoryA((app + "\\Empty").c_str(), nullptr);
        CreateDirectoryA((app + "\\Full").c_str(), nullptr);
        writeFile(app + "\\Full\\kept.txt");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (pass == 1 && c.byName < 0) continue;
            EXPECT_EQ(pass == 0 ? c.throughHandle : c.byName, carryOutStep(step(c.action, c.path), removal));
            EXPECT_EQ(c.gone, !exists(c.path));
            EXPECT_TRUE(exists(victim));
        }
    }
}

// A file some other program holds open, even one that lets others delete it, is not
// marked for deletion behind its back: the removal fails now and the file stays, rather
// than being reported removed while it lingers until that program lets go.
TEST(RemovalSteps, AFileHeldOpenElsewhereFailsAndStays) {
    const std::string held = app + "\\held.txt";
    writeFile(held);
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_EQ(StepFailed, carryOutStep(step(RemoveFile, held), throughHandles()));
    CloseHandle(holder);
    EXPECT_TRUE(exists(held));
    EXPECT_EQ(StepRemoved, carryOutStep(step(RemoveFile, held), throughHandles()));
    EXPECT_FALSE(exists(held));
}

// Wine keeps the desktop as a link to the home folder: a shortcut there is still the
// product's, found through where the desktop really lies.
TEST(RemovalSteps, AShortcutOnADesktopKeptElsewhereIsRemoved) {
    const std::string shortcut = desktop() + "\\JovUninstallTest steps.lnk";
    writeFile(shortcut);
    FileRemoval unaware = throughHandles();
    unaware.shownFolders[2][0] = '\0';
    int expected = _stricmp(unaware.realFolders[2], desktop().c_str()) ? StepElsewhere : StepRemoved;
    EXPECT_EQ(expected, carryOutStep(step(RemoveShortcut, shortcut), unaware));
    EXPECT_EQ(StepRemoved, carryOutStep(step(RemoveShortcut, shortcut), throughHandles()));
    EXPECT_FALSE(exists(shortcut));
}

}  // namespace
