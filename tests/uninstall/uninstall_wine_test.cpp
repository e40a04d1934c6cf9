// JOV_UI.EXE under Wine on hand-written logs: it removes what the log names within the
// trust rules, keeps everything else, refuses logs that do not parse, and talks to the
// user through its question and report boxes.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "box_driver.h"
#include "log_fixture.h"
#include "uninstall/progress_window.h"

namespace {

const char* const testRoot = "C:\\JovUninstallTest";

std::string windowsPath(const char* hostPath) {
    std::string path = std::string("Z:") + hostPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string shellFolder(int csidl) {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE);
    return path;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void writeFile(const std::string& path, const std::string& bytes) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f) << path;
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

void makeFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

// Removes a test folder tree left from an earlier run.
void removeTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveDirectoryA(child.c_str());  // a link: never into it
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

void setValue(const std::string& key, const char* name, const char* value) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, &k, nullptr));
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(k);
}

bool keyExists(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

bool valueExists(const std::string& key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    bool found = RegQueryValueExA(k, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return found;
}

void deleteKeyTree(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        char name[256];
        std::vector<std::string> children;
        for (DWORD i = 0;; i++) {
            DWORD n = sizeof name;
            if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            children.push_back(name);
        }
        RegCloseKey(k);
        for (const std::string& c : children) deleteKeyTree(key + "\\" + c);
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

struct Uninstaller {
    PROCESS_INFORMATION process;
    bool started;
};

Uninstaller start(const std::string& arguments) {
    std::string line = "\"" + windowsPath(JOV_UNINSTALLER) + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    Uninstaller u = {};
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    u.started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &u.process);
    return u;
}

// The exit code, or -1 when it did not end in time (it is then ended).
int finish(Uninstaller& u) {
    if (!u.started) return -2;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(u.process.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(u.process.hProcess, &code);
    else TerminateProcess(u.process.hProcess, 99);
    CloseHandle(u.process.hThread);
    CloseHandle(u.process.hProcess);
    return static_cast<int>(code);
}

int runQuiet(const std::string& log) {
    Uninstaller u = start("/quiet \"" + log + "\"");
    return finish(u);
}

// A product "installed" by hand below C:\JovUninstallTest\<name>, with its log;
// whatever of it is left is removed when the test ends.
struct Product {
    std::string root, app, log, regKey;
    std::string desktop, programs, shortcut;

    explicit Product(const std::string& name) {
        root = std::string(testRoot) + "\\" + name;
        app = root + "\\Jov Test";
        log = app + "\\JovTest.jsi";
        regKey = "Software\\JovUninstallTest\\" + name;
        desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
        programs = shellFolder(CSIDL_PROGRAMS);
        shortcut = desktop + "\\JovUninstallTest " + name + ".lnk";
        removeTree(root);
        deleteKeyTree(regKey);
        makeFolder(testRoot);
        makeFolder(root);
    }

    ~Product() {
        removeTree(root);
        DeleteFileA(shortcut.c_str());
        deleteKeyTree(regKey);
    }

    void writeLog(const std::vector<FixtureRecord>& records) {
        writeFile(log, scrambled(logText(records, "Jov Test", "2.0.1")));
    }
};

// The usual small product: two files, a subfolder, a shortcut, a key with values.
std::vector<FixtureRecord> smallProduct(Product& p) {
    makeFolder(p.app);
    makeFolder(p.app + "\\Sub");
    writeFile(p.app + "\\JovTest.exe", "program");
    writeFile(p.app + "\\Sub\\data.bin", "data");
    writeFile(p.shortcut, "link");
    setValue(p.regKey, "", "default");
    setValue(p.regKey, "Path", p.app.c_str());
    return {
        {"CD", p.app, "c"},
        {"WF", p.app + "\\JovTest.exe", "c"},
        {"CD", p.app + "\\Sub", "c"},
        {"WF", p.app + "\\Sub\\data.bin", "u"},
        {"CD", p.desktop, "e"},
        {"WL", p.shortcut, "f"},
        {"CK", "HKCU\\Software\\JovUninstallTest", "e"},
        {"CK", "HKCU\\" + p.regKey, "c"},
        {"WU", "HKCU\\" + p.regKey, "c"},
        {"WV", "HKCU\\" + p.regKey + "\\Path", "c"},
    };
}

TEST(UninstallerRun, QuietRemovesAWholeProductAndExitsZero) {
    Product p("clean");
    std::vector<FixtureRecord> log = smallProduct(p);
    p.writeLog(log);
    EXPECT_EQ(0, runQuiet(p.log));
    EXPECT_FALSE(exists(p.app));
    EXPECT_FALSE(exists(p.shortcut));
    EXPECT_FALSE(keyExists(p.regKey));
    EXPECT_TRUE(keyExists("Software\\JovUninstallTest"));  // existed before: kept
}

TEST(UninstallerRun, KeepsWhatIsNotTheProductsAndWhatTheLogMayNotReach) {
    Product p("kept");
    std::vector<FixtureRecord> log = smallProduct(p);
    // The user's file in the product's folder, a newer file the setup kept, a file the
    // setup made read-only, and a Start-menu group.
    writeFile(p.app + "\\Sub\\mine.txt", "user");
    writeFile(p.app + "\\newer.txt", "newer");
    writeFile(p.app + "\\readonly.txt", "ro");
    SetFileAttributesA((p.app + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string group = p.programs + "\\JovUninstallTest kept";
    makeFolder(group);
    writeFile(group + "\\Jov Test.lnk", "link");
    // What an edited log might name: a file outside, a non-shortcut on the desktop, a
    // value in a key the install did not create.
    makeFolder(p.root + "\\Outside");
    writeFile(p.root + "\\Outside\\keep.txt", "outside");
    writeFile(p.desktop + "\\JovUninstallTest kept.txt", "desktop file");
    setValue("Software\\JovUninstallKeep", "victim", "keep me");
    setValue("Software\\JovUninstallTest\\shared-kept", "other", "another program");
    log.insert(log.end(), {
        {"FNF", p.app + "\\newer.txt", nullptr},
        {"WF", p.app + "\\readonly.txt", "c"},
        {"CD", group, "c"},
        {"WL", group + "\\Jov Test.lnk", "f"},
        {"WF", p.root + "\\Outside\\keep.txt", "c"},
        {"WL", p.desktop + "\\JovUninstallTest kept.txt", "f"},
        {"WF", p.app + "\\..\\Outside\\keep.txt", "c"},
        {"WV", "HKCU\\Software\\JovUninstallKeep\\victim", "c"},
        {"CK", "HKCU\\Software\\JovUninstallTest\\shared-kept", "c"},
        {"WV", "HKCU\\Software\\JovUninstallTest\\shared-kept\\mine", "c"},
    });
    setValue("Software\\JovUninstallTest\\shared-kept", "mine", "ours");
    p.writeLog(log);

    EXPECT_EQ(1, runQuiet(p.log));
    EXPECT_FALSE(exists(p.app + "\\JovTest.exe"));
    EXPECT_FALSE(exists(p.app + "\\Sub\\data.bin"));
    EXPECT_FALSE(exists(p.app + "\\readonly.txt"));
    EXPECT_FALSE(exists(p.log));
    EXPECT_FALSE(exists(group));
    EXPECT_FALSE(keyExists(p.regKey));
    EXPECT_FALSE(valueExists("Software\\JovUninstallTest\\shared-kept", "mine"));

    EXPECT_TRUE(exists(p.app + "\\Sub\\mine.txt"));
    EXPECT_TRUE(exists(p.app + "\\newer.txt"));
    EXPECT_TRUE(exists(p.root + "\\Outside\\keep.txt"));
    EXPECT_TRUE(exists(p.desktop + "\\JovUninstallTest kept.txt"));
    EXPECT_TRUE(valueExists("Software\\JovUninstallKeep", "victim"));
    EXPECT_TRUE(valueExists("Software\\JovUninstallTest\\shared-kept", "other"));
    DeleteFileA((p.desktop + "\\JovUninstallTest kept.txt").c_str());
    deleteKeyTree("Software\\JovUninstallKeep");
    deleteKeyTree("Software\\JovUninstallTest\\shared-kept");
}

TEST(UninstallerRun, RefusedLogsRemoveNothing) {
    Product p("refused");
    std::vector<FixtureRecord> log = smallProduct(p);
    std::string plain = logText(log, "Jov Test", "2.0.1");
    std::string good = scrambled(plain);
    std::string broken = plain;
    broken[logText({}, "Jov Test", "2.0.1").size() + 2] = '#';  // the "=" of the first action record
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut inside a record", good.substr(0, good.size() - 3)},
        {"not scrambled", logText(log, "Jov Test", "2.0.1")},
        {"garbage", std::string(300, '\x7f')},
        {"empty", ""},
        {"a damaged first action record", scrambled(broken)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(p.log, c.bytes);
        EXPECT_EQ(3, runQuiet(p.log));
        EXPECT_TRUE(exists(p.log));
        EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
        EXPECT_TRUE(exists(p.shortcut));
        EXPECT_TRUE(valueExists(p.regKey, "Path"));
    }
    EXPECT_EQ(3, runQuiet(p.app + "\\missing.jsi"));
}

TEST(UninstallerDialogs, NoChangesNothing) {
    Product p("declined");
    std::vector<FixtureRecord> log = smallProduct(p);
    p.writeLog(log);
    Uninstaller u = start("\"" + p.log + "\"");
    SeenBox question;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDNO, &question));
    EXPECT_EQ(4, finish(u));
    EXPECT_EQ("JovSetup Uninstall - Jov Test", question.caption);
    EXPECT_NE(std::string::npos, question.text.find("Remove Jov Test 2.0.1 from this computer?")) << question.text;
    EXPECT_TRUE(exists(p.log));
    EXPECT_TRUE(exists(p.app + "\\Sub\\data.bin"));
    EXPECT_TRUE(valueExists(p.regKey, "Path"));
}

TEST(UninstallerDialogs, YesRemovesAndTheReportNamesTheKeptFolder) {
    Product p("answered");
    std::vector<FixtureRecord> log = smallProduct(p);
    writeFile(p.app + "\\Sub\\mine.txt", "user");
    log.push_back({"WF", "C:\\windows\\jovtest-outside.dll", "c"});
    p.writeLog(log);
    Uninstaller u = start("\"" + p.log + "\"");
    SeenBox question, report;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDYES, &question));
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &report));
    EXPECT_EQ(1, finish(u));
    EXPECT_EQ("JovSetup Uninstall - Jov Test", report.caption);
    EXPECT_NE(std::string::npos, report.text.find("Jov Test 2.0.1 was removed from this computer, except")) << report.text;
    EXPECT_NE(std::string::npos, report.text.find(p.app + "\\Sub\r\n    kept: the folder still holds files")) << report.text;
    EXPECT_NE(std::string::npos, report.text.find(p.app + "\r\n    kept: the folder still holds files")) << report.text;
    EXPECT_NE(std::string::npos, report.text.find("C:\\windows\\jovtest-outside.dll\r\n    left alone: outside")) << report.text;
    EXPECT_TRUE(exists(p.app + "\\Sub\\mine.txt"));
    EXPECT_FALSE(exists(p.app + "\\Sub\\data.bin"));
    EXPECT_FALSE(keyExists(p.regKey));
}

TEST(UninstallerDialogs, ARefusedLogSaysWhyAndUsageMistakesShowTheUsage) {
    Product p("explained");
    writeFile(p.root + "\\cut.jsi", scrambled(logText({{"CD", p.app, "c"}})).substr(0, 90));
    Uninstaller u = start("\"" + p.root + "\\cut.jsi\"");
    SeenBox refusal;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &refusal));
    EXPECT_EQ(3, finish(u));
    EXPECT_EQ("JovSetup Uninstall", refusal.caption);
    EXPECT_NE(std::string::npos, refusal.text.find(p.root + "\\cut.jsi")) << refusal.text;
    EXPECT_NE(std::string::npos, refusal.text.find("Nothing was removed.")) << refusal.text;

    for (const char* arguments : {"", "/uninstall x.jsi", "a.jsi b.jsi"}) {
        SCOPED_TRACE(arguments);
        Uninstaller usage = start(arguments);
        SeenBox box;
        ASSERT_TRUE(answerBox(usage.process.dwProcessId, IDOK, &box));
        EXPECT_EQ(2, finish(usage));
        EXPECT_NE(std::string::npos, box.text.find("Usage: JOV_UI.EXE [/quiet] \"install log\"")) << box.text;
    }
    // After /quiet nobody may be there to click: the mistake is only the exit code.
    Uninstaller quiet = start("/quiet /quiet x.jsi");
    EXPECT_EQ(2, finish(quiet));
}

// A user who may write the product's folder could put a folder link in it and name a
// file behind the link in the log. with_folder_link.sh makes such a link in the prefix
// before it runs this test; without it the test has nothing to check.
TEST(UninstallerLinks, AFolderLinkInTheProductsFolderIsNotFollowed) {
    const std::string base = std::string(testRoot) + "\\links";
    const std::string app = base + "\\Jov Test", link = app + "\\Data", victim = base + "\\Victim\\victim.txt";
    DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no folder link at " << link;
    writeFile(victim, "not the product's");
    writeFile(app + "\\JovTest.exe", "program");
    std::string log = app + "\\JovTest.jsi";
    writeFile(log, scrambled(logText({{"CD", app, "c"}, {"WF", app + "\\JovTest.exe", "c"},
                                      {"WF", link + "\\victim.txt", "c"}}, "Jov Test", "2.0.1")));
    EXPECT_EQ(1, runQuiet(log));
    EXPECT_TRUE(exists(victim));
    EXPECT_FALSE(exists(app + "\\JovTest.exe"));
    EXPECT_FALSE(exists(log));
    removeTree(base);
}

// Many files take long enough to remove that the progress window comes up.
TEST(UninstallerDialogs, ALongRemovalShowsItsProgress) {
    Product p("progress");
    std::vector<FixtureRecord> log = {{"CD", p.app, "c"}, {"CD", p.app + "\\Many", "c"}};
    makeFolder(p.app);
    makeFolder(p.app + "\\Many");
    for (int i = 0; i < 3000; i++) {
        char name[32];
        snprintf(name, sizeof name, "\\Many\\file%04d.txt", i);
        writeFile(p.app + name, "x");
        log.push_back({"WF", p.app + name, "c"});
    }
    p.writeLog(log);
    Uninstaller u = start("\"" + p.log + "\"");
    SeenBox question, report;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDYES, &question));
    DWORD started = GetTickCount();
    bool shown = false, reported = false;
    // The removal ends when its report box comes up.
    while (!reported && GetTickCount() - started < 20000 &&
           WaitForSingleObject(u.process.hProcess, 0) == WAIT_TIMEOUT) {
        shown = shown || findWindowOf(u.process.dwProcessId, "JovUninstallProgress") != nullptr;
        reported = findWindowOf(u.process.dwProcessId, "#32770") != nullptr;
        Sleep(20);
    }
    DWORD took = GetTickCount() - started;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &report));
    EXPECT_EQ(0, finish(u));
    EXPECT_FALSE(exists(p.app));
    printf("removal took %lu ms\n", took);
    if (!shown && took < 2 * PROGRESS_DELAY_MS) GTEST_SKIP() << "removal too quick to show progress";
    EXPECT_TRUE(shown);
}

}  // namespace
