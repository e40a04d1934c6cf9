// JOV_UI.EXE under Wine on hand-written logs, each registered in an uninstall entry as a
// setup registers its log: it removes what the log names within the trust rules, keeps
// everything else, refuses logs that its entry does not vouch for or that do not parse,
// and talks to the user through its question and report boxes.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "box_driver.h"
#include "log_fixture.h"
#include "common/run_lock.h"
#include "uninstall/progress_window.h"

namespace {

const char* const testRoot = "C:\\JovUninstallTest";
const std::string uninstallBase = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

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

void setValue(const std::string& key, const char* name, const char* value, HKEY root = HKEY_CURRENT_USER) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr));
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(k);
}

bool keyExists(const std::string& key, HKEY root = HKEY_CURRENT_USER) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

bool valueExists(const std::string& key, const char* name, HKEY root = HKEY_CURRENT_USER) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    bool found = RegQueryValueExA(k, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return found;
}

// A string value's text; "" when it is missing.
std::string valueText(const std::string& key, const char* name, HKEY root = HKEY_CURRENT_USER) {
    HKEY k;
    char data[256] = "";
    DWORD size = sizeof data - 1;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    if (RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) data[0] = '\0';
    RegCloseKey(k);
    return data;
}

void deleteKeyTree(const std::string& key, HKEY root = HKEY_CURRENT_USER) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        char name[256];
        std::vector<std::string> children;
        for (DWORD i = 0;; i++) {
            DWORD n = sizeof name;
            if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            children.push_back(name);
        }
        RegCloseKey(k);
        for (const std::string& c : children) deleteKeyTree(key + "\\" + c, root);
    }
    RegDeleteKeyA(root, key.c_str());
}

// An uninstall entry as the setup leaves it: its UninstallString names the log, and it
// holds the digest of the log's bytes.
void registerLog(const std::string& entry, const std::string& log, const std::string& bytes) {
    std::string command = "\"C:\\windows\\JOV_UI.EXE\" \"" + log + "\"";
    setValue(uninstallBase + entry, "UninstallString", command.c_str(), HKEY_LOCAL_MACHINE);
    setValue(uninstallBase + entry, "InstallLogSHA256", hexDigest(bytes).c_str(), HKEY_LOCAL_MACHINE);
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

// A product "installed" by hand below C:\JovUninstallTest\<name>, with its log and
// its uninstall entry; whatever of it is left is removed when the test ends.
struct Product {
    std::string root, app, log, regKey, entry;
    std::string desktop, programs, shortcut;

    explicit Product(const std::string& name) {
        root = std::string(testRoot) + "\\" + name;
        app = root + "\\Jov Test";
        log = app + "\\JovTest.jsi";
        regKey = "Software\\JovUninstallTest\\" + name;
        entry = "JovUninstallTest " + name;
        desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
        programs = shellFolder(CSIDL_PROGRAMS);
        shortcut = desktop + "\\JovUninstallTest " + name + ".lnk";
        removeTree(root);
        deleteKeyTree(regKey);
        deleteKeyTree(uninstallBase + entry, HKEY_LOCAL_MACHINE);
        makeFolder(testRoot);
        makeFolder(root);
    }

    ~Product() {
        removeTree(root);
        DeleteFileA(shortcut.c_str());
        deleteKeyTree(regKey);
        deleteKeyTree(uninstallBase + entry, HKEY_LOCAL_MACHINE);
    }

    // Writes the log and registers it; gives the bytes written.
    std::string writeLog(const std::vector<FixtureRecord>& records) {
        std::string bytes = scrambled(logText(records, "Jov Test", "2.0.1"));
        writeFile(log, bytes);
        registerLog(entry, log, bytes);
        return bytes;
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
    EXPECT_FALSE(valueExists(uninstallBase + p.entry, "InstallLogSHA256", HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(valueExists(uninstallBase + p.entry, "UninstallString", HKEY_LOCAL_MACHINE));  // not in the log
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
    writeFile(p.desktop + "\\JovUninstallTest notes.txt", "the user's notes");
    setValue("Software\\JovUninstallKeep", "victim", "keep me");
    setValue("Software\\JovUninstallTest\\shared-kept", "other", "another program");
    log.insert(log.end(), {
        {"FNF", p.app + "\\newer.txt", nullptr},
        {"WF", p.app + "\\readonly.txt", "c"},
        {"CD", group, "c"},
        {"WL", group + "\\Jov Test.lnk", "f"},
        {"WF", p.root + "\\Outside\\keep.txt", "c"},
        {"WL", p.desktop + "\\JovUninstallTest kept.txt", "f"},
        {"WF", p.desktop + "\\JovUninstallTest notes.txt", "c"},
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
    EXPECT_TRUE(exists(p.desktop + "\\JovUninstallTest notes.txt"));
    EXPECT_TRUE(valueExists("Software\\JovUninstallKeep", "victim"));
    EXPECT_TRUE(valueExists("Software\\JovUninstallTest\\shared-kept", "other"));
    DeleteFileA((p.desktop + "\\JovUninstallTest kept.txt").c_str());
    DeleteFileA((p.desktop + "\\JovUninstallTest notes.txt").c_str());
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
        registerLog(p.entry, p.log, c.bytes);  // vouched for, and still unusable
        EXPECT_EQ(3, runQuiet(p.log));
        EXPECT_TRUE(exists(p.log));
        EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
        EXPECT_TRUE(exists(p.shortcut));
        EXPECT_TRUE(valueExists(p.regKey, "Path"));
    }
    EXPECT_EQ(6, runQuiet(p.app + "\\missing.jsi"));  // no log at all: its own code
}

// Whoever may write the product's folder may rewrite its log, but not its uninstall
// entry: a log the entry does not vouch for touches nothing, and the refusal says why.
TEST(UninstallerRun, TamperedLogsTouchNothingAndTheRefusalSaysWhy) {
    Product p("tampered");  // names of its own: the tests may run side by side
    std::vector<FixtureRecord> records = smallProduct(p);
    const std::string victimFile = p.root + "\\victim.txt";
    writeFile(victimFile, "not the product's");
    setValue("Software\\JovUninstallTampered", "victim", "keep me");
    std::vector<FixtureRecord> hostile = records;
    hostile.insert(hostile.end(), {
        {"WF", victimFile, "c"},
        {"CK", "HKCU\\Software\\JovUninstallTampered", "c"},
        {"WV", "HKCU\\Software\\JovUninstallTampered\\victim", "c"},
    });
    // What an edited log asked for, tried on Wine: the system's classes, other programs'
    // values, the user's desktop, and a Name and Version that make the product's key
    // the system's own.
    std::vector<FixtureRecord> system = hostile;
    const std::string K = "HKLM\\Software\\Microsoft\\Windows";
    system.insert(system.end(), {
        {"CK", "HKCR\\.exe", "c"},
        {"CK", "HKCR\\exefile\\shell\\open\\command", "c"},
        {"WU", "HKCR\\exefile\\shell\\open\\command", "c"},
        {"WV", K + "\\CurrentVersion\\ProgramFilesDir", "c"},
        {"CK", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion", "e"},
        {"WV", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\RegisteredOwner", "o"},
        {"WF", p.desktop + "\\JovUninstallTest tampered.txt", "c"},
    });
    writeFile(p.desktop + "\\JovUninstallTest tampered.txt", "the user's notes");
    const std::string genuine = scrambled(logText(records, "Jov Test", "2.0.1"));
    const std::string edited = scrambled(logText(hostile, "Jov Test", "2.0.1"));
    const std::string systemWide = scrambled(logText(system, "Windows NT", "CurrentVersion"));
    const char* const unregistered = "no installed product on this computer names it as its install log";
    const char* const changed = "it was changed after its setup wrote it";
    const struct {
        const char* what;
        std::string logBytes;
        std::string entryCommand;  // "" no entry at all
        std::string entryDigest;   // "" no digest value
        const char* reason;
    } cases[] = {
        {"log edited after the setup", edited, "\"C:\\windows\\JOV_UI.EXE\" \"" + p.log + "\"", hexDigest(genuine), changed},
        {"log rewritten to reach the system", systemWide, "\"C:\\windows\\JOV_UI.EXE\" \"" + p.log + "\"",
         hexDigest(genuine), changed},
        {"log rewritten, no entry", systemWide, "", "", unregistered},
        {"genuine log, entry without a digest", genuine, "\"C:\\windows\\JOV_UI.EXE\" \"" + p.log + "\"", "", changed},
        {"no entry names the log", edited, "", "", unregistered},
        {"entry names another log", edited, "\"C:\\windows\\JOV_UI.EXE\" \"" + p.app + "\\Other.jsi\"",
         hexDigest(edited), unregistered},
        {"entry names the log inside a longer path", edited,
         "\"C:\\windows\\JOV_UI.EXE\" \"" + p.log + ".old\"", hexDigest(edited), unregistered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deleteKeyTree(uninstallBase + p.entry, HKEY_LOCAL_MACHINE);
        if (!c.entryCommand.empty())
            setValue(uninstallBase + p.entry, "UninstallString", c.entryCommand.c_str(), HKEY_LOCAL_MACHINE);
        if (!c.entryDigest.empty())
            setValue(uninstallBase + p.entry, "InstallLogSHA256", c.entryDigest.c_str(), HKEY_LOCAL_MACHINE);
        writeFile(p.log, c.logBytes);
        Uninstaller u = start("\"" + p.log + "\"");
        SeenBox refusal;
        ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &refusal));
        EXPECT_EQ(3, finish(u));
        EXPECT_NE(std::string::npos, refusal.text.find(std::string("cannot be used: ") + c.reason)) << refusal.text;
        EXPECT_NE(std::string::npos, refusal.text.find("Nothing was removed.")) << refusal.text;
        EXPECT_TRUE(exists(p.log));
        EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
        EXPECT_TRUE(exists(p.shortcut));
        EXPECT_TRUE(exists(victimFile));
        EXPECT_TRUE(valueExists(p.regKey, "Path"));
        EXPECT_TRUE(valueExists("Software\\JovUninstallTampered", "victim"));
        EXPECT_TRUE(exists(p.desktop + "\\JovUninstallTest tampered.txt"));
        EXPECT_TRUE(valueExists("exefile\\shell\\open\\command", nullptr, HKEY_CLASSES_ROOT));
        EXPECT_TRUE(valueExists("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", HKEY_LOCAL_MACHINE));
        EXPECT_TRUE(valueExists("Software\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner", HKEY_LOCAL_MACHINE));
        if (!c.entryDigest.empty()) {
            EXPECT_TRUE(valueExists(uninstallBase + p.entry, "InstallLogSHA256", HKEY_LOCAL_MACHINE));
        }
    }

    // The same edited log, once its entry vouches for it, is removed: the digest is what refused it.
    registerLog(p.entry, p.log, edited);
    EXPECT_EQ(1, runQuiet(p.log));
    EXPECT_FALSE(exists(p.app + "\\JovTest.exe"));
    EXPECT_FALSE(valueExists("Software\\JovUninstallTampered", "victim"));
    deleteKeyTree("Software\\JovUninstallTampered");
    DeleteFileA((p.desktop + "\\JovUninstallTest tampered.txt").c_str());
}

// Where a setup keeps the journal of a run of the product whose Uninstall key is entry.
std::string journalOf(const std::string& entry) { return "C:\\windows\\JovSetup " + entry + ".jsj"; }

// What an install killed before its log leaves: its journal in the Windows folder and an
// Uninstall entry that names the missing log. The uninstaller clears both and exits 0;
// an entry that names another log stays.
TEST(UninstallerRun, KilledInstallsLeftoversGoThoughItsLogIsMissing) {
    Product p("killed");
    makeFolder(p.app);
    writeFile(p.app + "\\big.bin", "the first megabytes");
    const std::string productKey = "Software\\JovUninstallTest\\" + p.entry;
    setValue(productKey, "Path", p.app.c_str(), HKEY_LOCAL_MACHINE);
    writeFile(journalOf(p.entry), "D\t" + p.app + "\r\nF\t" + p.app + "\\big.bin\r\nK\tHKLM\\Software\\JovUninstallTest\r\n"
                                  "K\tHKLM\\" + productKey + "\r\nV\tHKLM\\" + productKey + "\tPath\t-\r\n");
    const std::string killed = uninstallBase + p.entry, other = uninstallBase + p.entry + " other";
    const std::string killedCommand = "\"C:\\windows\\JOV_UI.EXE\" \"" + p.log + "\"";
    const std::string otherCommand = "\"C:\\windows\\JOV_UI.EXE\" \"" + p.app + "\\Other.jsi\"";
    setValue(killed, "UninstallString", killedCommand.c_str(), HKEY_LOCAL_MACHINE);
    setValue(killed, "DisplayName", "Jov Test", HKEY_LOCAL_MACHINE);
    setValue(killed, "Publisher", "JovUninstallTest", HKEY_LOCAL_MACHINE);
    setValue(other, "UninstallString", otherCommand.c_str(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(0, runQuiet(p.log));
    EXPECT_FALSE(exists(p.app));
    EXPECT_FALSE(keyExists(productKey, HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(exists(journalOf(p.entry)));
    EXPECT_FALSE(valueExists(killed, "UninstallString", HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(valueExists(killed, "DisplayName", HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(valueExists(other, "UninstallString", HKEY_LOCAL_MACHINE));
    deleteKeyTree(other, HKEY_LOCAL_MACHINE);
}

// Another program adds and removes uninstall entries all the time, with names that list
// before the product's, so that positions in the list shift under any walk by index.
struct EntryChurn {
    volatile LONG stop;
    LONG rounds;
};

DWORD WINAPI churnEntries(void* context) {
    EntryChurn* churn = static_cast<EntryChurn*>(context);
    while (!churn->stop) {
        for (int i = 0; i < 20; i++) {
            HKEY k;
            std::string name = uninstallBase + "JovUninstallTest a" + std::to_string(i);
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) ==
                ERROR_SUCCESS)
                RegCloseKey(k);
        }
        for (int i = 0; i < 20; i++)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, (uninstallBase + "JovUninstallTest a" + std::to_string(i)).c_str());
        InterlockedIncrement(&churn->rounds);
    }
    return 0;
}

// Whether the log records its entry (as a setup's log does) or the uninstaller has to
// walk the entries, it finds its own every time.
TEST(UninstallerRun, EntriesAddedAndRemovedMeanwhileDoNotHideTheProductsOwn) {
    EntryChurn churn = {0, 0};
    HANDLE churner = CreateThread(nullptr, 0, churnEntries, &churn, 0, nullptr);
    ASSERT_NE(nullptr, churner);
    for (bool recorded : {true, false}) {
        for (int run = 0; run < 10; run++) {
            SCOPED_TRACE(std::string(recorded ? "recorded" : "walked") + " run " + std::to_string(run));
            Product p("churn");
            std::vector<FixtureRecord> log = smallProduct(p);
            if (recorded) log.push_back({"CK", "HKLM\\" + uninstallBase + p.entry, "c"});
            p.writeLog(log);
            EXPECT_EQ(0, runQuiet(p.log));
            EXPECT_FALSE(exists(p.app));
            EXPECT_FALSE(valueExists(uninstallBase + p.entry, "InstallLogSHA256", HKEY_LOCAL_MACHINE));
        }
    }
    churn.stop = 1;
    WaitForSingleObject(churner, INFINITE);
    CloseHandle(churner);
    EXPECT_GT(churn.rounds, 20);
    for (int i = 0; i < 20; i++)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (uninstallBase + "JovUninstallTest a" + std::to_string(i)).c_str());
}

// While a setup or another uninstaller of the product runs, nothing is touched: the
// quiet uninstaller exits 1618, the interactive one says so and goes on once Retry
// finds the lock free.
TEST(UninstallerRun, WaitsForTheRunThatHoldsTheProductsLock) {
    Product p("locked");
    std::vector<FixtureRecord> log = smallProduct(p);
    p.writeLog(log);
    char name[RUN_LOCK_NAME_CAPACITY];
    runLockName(p.entry.c_str(), name);
    RunLock lock;
    ASSERT_EQ(RunLockTaken, takeRunLock(&lock, name, 0));
    EXPECT_EQ(1618, runQuiet(p.log));
    EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
    EXPECT_TRUE(valueExists(uninstallBase + p.entry, "InstallLogSHA256", HKEY_LOCAL_MACHINE));

    Uninstaller u = start("\"" + p.log + "\"");
    SeenBox busy, again, question, report;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDRETRY, &busy));
    EXPECT_NE(std::string::npos, busy.text.find("another setup or uninstall is running")) << busy.text;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDRETRY, &again));  // still held: asked again
    EXPECT_EQ(busy.text, again.text);
    EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
    releaseRunLock(&lock);
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDRETRY, &busy));
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDYES, &question));
    EXPECT_NE(std::string::npos, question.text.find("Remove Jov Test 2.0.1")) << question.text;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &report));
    EXPECT_EQ(0, finish(u));
    EXPECT_FALSE(exists(p.app));

    // Cancel while it is held is the same as the quiet answer.
    p.writeLog(smallProduct(p));
    ASSERT_EQ(RunLockTaken, takeRunLock(&lock, name, 0));
    Uninstaller cancelled = start("\"" + p.log + "\"");
    ASSERT_TRUE(answerBox(cancelled.process.dwProcessId, IDCANCEL, &busy));
    EXPECT_EQ(1618, finish(cancelled));
    EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
    releaseRunLock(&lock);
}

// A setup that is running holds its journal open; without a log to name its product,
// that is how the uninstaller knows to keep away from it.
TEST(UninstallerRun, AJournalHeldByARunningSetupIsLeftAlone) {
    Product p("running");
    makeFolder(p.app);
    writeFile(p.app + "\\big.bin", "the first megabytes");
    const std::string command = "\"C:\\windows\\JOV_UI.EXE\" \"" + p.log + "\"";
    setValue(uninstallBase + p.entry, "UninstallString", command.c_str(), HKEY_LOCAL_MACHINE);
    const std::string journal = journalOf(p.entry);
    writeFile(journal, "D\t" + p.app + "\r\nF\t" + p.app + "\\big.bin\r\n");
    HANDLE held = CreateFileA(journal.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(1618, runQuiet(p.log));
    EXPECT_TRUE(exists(p.app + "\\big.bin"));
    CloseHandle(held);
    EXPECT_TRUE(exists(journal));
    EXPECT_EQ(0, runQuiet(p.log));  // the setup was killed after all: its leftovers go
    EXPECT_FALSE(exists(p.app));
}

// Without its log nothing says what the product is made of: nothing is removed and the
// entry stays, so that the product can still be found; the code says why.
TEST(UninstallerRun, AMissingLogRemovesNothingAndKeepsTheEntry) {
    Product p("lost");
    std::vector<FixtureRecord> log = smallProduct(p);
    p.writeLog(log);
    DeleteFileA(p.log.c_str());
    EXPECT_EQ(6, runQuiet(p.log));
    EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
    EXPECT_TRUE(valueExists(uninstallBase + p.entry, "UninstallString", HKEY_LOCAL_MACHINE));
    Uninstaller u = start("\"" + p.log + "\"");
    SeenBox refusal;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &refusal));
    EXPECT_EQ(6, finish(u));
    EXPECT_NE(std::string::npos, refusal.text.find("cannot be used: it is missing.")) << refusal.text;
    EXPECT_TRUE(valueExists(uninstallBase + p.entry, "InstallLogSHA256", HKEY_LOCAL_MACHINE));
}

// Journals that name what is not the product's: one planted in the product's folder,
// which others may write, is never read; the one in the Windows folder is undone only
// within the product's folder and its own keys as its Uninstall entry names them.
TEST(UninstallerRun, PlantedJournalsChangeNothingOutsideTheProduct) {
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string service = "System\\CurrentControlSet\\Services\\JovUninstallVictim";
    const std::string sibling = "Software\\JovUninstallTest\\JovUninstallTest sibling";
    const struct {
        HKEY root;
        std::string key;
        const char* name;
    } victims[] = {
        {HKEY_LOCAL_MACHINE, run, "JovUninstallAgent"}, {HKEY_LOCAL_MACHINE, service, "ImagePath"},
        {HKEY_LOCAL_MACHINE, sibling, "Path"},          {HKEY_CLASSES_ROOT, "JovUninstallVictim\\shell\\open\\command", ""},
        {HKEY_CURRENT_USER, "Software\\JovUninstallVictim", "Setting"},
    };
    const struct {
        const char* what;
        std::string records;
    } cases[] = {
        {"a system key and a value below it", "K\tHKLM\\Software\r\nV\tHKLM\\" + run + "\tJovUninstallAgent\t-\r\n"},
        {"a service's key", "K\tHKLM\\" + service + "\r\nV\tHKLM\\" + service + "\tImagePath\t-\r\n"},
        {"old data for a value outside", "K\tHKLM\\" + run + "\r\nV\tHKLM\\" + run + "\tJovUninstallAgent\t1:7800\r\n"},
        {"another product of the same maker", "K\tHKLM\\Software\\JovUninstallTest\r\nK\tHKLM\\" + sibling +
                                                  "\r\nV\tHKLM\\" + sibling + "\tPath\t-\r\n"},
        {"a class", "K\tHKCR\\JovUninstallVictim\r\nV\tHKCR\\JovUninstallVictim\\shell\\open\\command\t\t-\r\n"},
        {"a user's key", "K\tHKCU\\Software\\JovUninstallVictim\r\nV\tHKCU\\Software\\JovUninstallVictim\tSetting\t-\r\n"},
    };
    for (const auto& c : cases) {
        for (bool inProductFolder : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (inProductFolder ? ", in the product's folder" : ", in the Windows folder"));
            Product p("planted");
            makeFolder(p.app);
            writeFile(p.app + "\\mine.txt", "not the product's");
            for (const auto& v : victims) setValue(v.key, v.name, "the victim's", v.root);
            const std::string entry = uninstallBase + p.entry;
            const std::string command = "\"C:\\windows\\JOV_UI.EXE\" \"" + p.log + "\"";
            setValue(entry, "UninstallString", command.c_str(), HKEY_LOCAL_MACHINE);
            setValue(entry, "Publisher", "JovUninstallTest", HKEY_LOCAL_MACHINE);
            writeFile(inProductFolder ? p.app + "\\JovSetup run journal.jsj" : journalOf(p.entry),
                      c.records + (inProductFolder ? "F\t" + p.app + "\\mine.txt\r\n" : ""));
            runQuiet(p.log);
            for (const auto& v : victims) EXPECT_EQ("the victim's", valueText(v.key, v.name, v.root)) << v.key << " " << v.name;
            if (inProductFolder) {
                EXPECT_TRUE(exists(p.app + "\\mine.txt"));
            }
            DeleteFileA(journalOf(p.entry).c_str());
        }
    }
    deleteKeyTree(service, HKEY_LOCAL_MACHINE);
    deleteKeyTree(sibling, HKEY_LOCAL_MACHINE);
    deleteKeyTree("JovUninstallVictim", HKEY_CLASSES_ROOT);
    deleteKeyTree("Software\\JovUninstallVictim");
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, run.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "JovUninstallAgent");
        RegCloseKey(key);
    }
}

// A file that another program holds open, as Windows holds a running program's image.
struct HeldFile {
    HANDLE handle;
    explicit HeldFile(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    void release() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    ~HeldFile() { release(); }
};

std::string readFile(const std::string& path) {
    std::string bytes;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(f);
    return bytes;
}

std::string stringValue(const std::string& key, const char* name, HKEY root = HKEY_LOCAL_MACHINE) {
    HKEY k;
    char data[1024] = "";
    DWORD size = sizeof data - 1;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    if (RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) size = 0;
    RegCloseKey(k);
    return std::string(data, size && !data[size - 1] ? size - 1 : size);
}

// The records of the log file as "KIND=VALUE" lines, the header left out.
std::vector<std::string> logRecordsOf(const std::string& path) {
    LogRecords log;
    std::vector<std::string> lines;
    if (loadLogFile(path.c_str(), &log, nullptr) != LogReadOk) return {"unreadable"};
    for (uint32_t i = LOG_HEADER_RECORDS; i < log.count; i++)
        lines.push_back(std::string(log.records[i].kind) + "=" + log.records[i].value);
    freeLogRecords(&log);
    return lines;
}

// Nothing is given up while anything stays: a shortcut held open keeps the entry and a
// log of exactly what remains, vouched for by a new digest; freed, the next run finishes.
TEST(UninstallerRun, WhatStaysKeepsTheEntryAndALogOfItUntilTheNextRunFinishes) {
    Product p("stays");
    std::vector<FixtureRecord> log = smallProduct(p);
    log.push_back({"CK", "HKLM\\" + uninstallBase + p.entry, "c"});
    log.push_back({"WV", "HKLM\\" + uninstallBase + p.entry + "\\UninstallString", "c"});
    p.writeLog(log);
    const std::string account = p.root + "\\account.txt";
    HeldFile held(p.shortcut);
    ASSERT_NE(INVALID_HANDLE_VALUE, held.handle);
    Uninstaller u = start("/quiet \"/LOG=" + account + "\" \"" + p.log + "\"");
    EXPECT_EQ(1, finish(u));
    EXPECT_FALSE(exists(p.app + "\\JovTest.exe"));
    EXPECT_FALSE(keyExists(p.regKey));
    EXPECT_TRUE(exists(p.shortcut));
    EXPECT_TRUE(valueExists(uninstallBase + p.entry, "UninstallString", HKEY_LOCAL_MACHINE));
    // Exactly what remains, in the log's order, and the entry vouches for it. The folder
    // still holds the log.
    EXPECT_EQ((std::vector<std::string>{"CD=" + p.app, "WL=" + p.shortcut, "CK=HKLM\\" + uninstallBase + p.entry,
                                        "WV=HKLM\\" + uninstallBase + p.entry + "\\UninstallString"}),
              logRecordsOf(p.log));
    EXPECT_EQ(hexDigest(readFile(p.log)), stringValue(uninstallBase + p.entry, "InstallLogSHA256"));
    const std::string text = readFile(account);
    EXPECT_NE(std::string::npos, text.find("Removing a shortcut: " + p.shortcut + ": failed: ")) << text;
    EXPECT_NE(std::string::npos, text.find("(error 32)")) << text;
    EXPECT_NE(std::string::npos, text.find("Uninstall entry: kept, with the log of what remains")) << text;
    EXPECT_NE(std::string::npos, text.find("Exit code: 1 (something stays)")) << text;

    held.release();
    EXPECT_EQ(0, runQuiet(p.log));
    EXPECT_FALSE(exists(p.shortcut));
    EXPECT_FALSE(exists(p.app));
    EXPECT_FALSE(keyExists(uninstallBase + p.entry, HKEY_LOCAL_MACHINE));
}

// Under /quiet a file in use below the installation folder goes at the next restart:
// the rest goes now, the entry with it, and the code says a restart completes it.
TEST(UninstallerRun, QuietLeavesAFileInUseToTheNextRestartAndExits3010) {
    Product p("restart");
    std::vector<FixtureRecord> log = smallProduct(p);
    p.writeLog(log);
    const std::string manager = "System\\CurrentControlSet\\Control\\Session Manager";
    bool pendingBefore = valueExists(manager, "PendingFileRenameOperations", HKEY_LOCAL_MACHINE);
    HeldFile held(p.app + "\\Sub\\data.bin");
    ASSERT_NE(INVALID_HANDLE_VALUE, held.handle);
    EXPECT_EQ(3010, runQuiet(p.log));
    EXPECT_FALSE(exists(p.app + "\\JovTest.exe"));
    EXPECT_FALSE(exists(p.log));
    EXPECT_FALSE(valueExists(uninstallBase + p.entry, "InstallLogSHA256", HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(exists(p.app + "\\Sub\\data.bin"));
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, manager.c_str(), 0, KEY_READ | KEY_SET_VALUE, &k));
    std::vector<char> pending(65536);
    DWORD size = static_cast<DWORD>(pending.size());
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "PendingFileRenameOperations", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(pending.data()), &size));
    std::string names(pending.data(), size);
    EXPECT_NE(std::string::npos, names.find(p.app + "\\Sub\\data.bin")) << "the file";
    EXPECT_NE(std::string::npos, names.find(p.app + "\\Sub" + std::string(1, '\0'))) << "its folder";
    if (!pendingBefore) RegDeleteValueA(k, "PendingFileRenameOperations");
    RegCloseKey(k);
}

// The interactive uninstaller names the file in use and tries again on Retry; Cancel
// leaves it, and the product stays listed.
TEST(UninstallerDialogs, AFileInUseIsNamedAndRetried) {
    Product p("retried");
    std::vector<FixtureRecord> log = smallProduct(p);
    p.writeLog(log);
    HeldFile held(p.app + "\\JovTest.exe");
    Uninstaller u = start("\"" + p.log + "\"");
    SeenBox question, busy, again, report;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDYES, &question));
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDRETRY, &busy));  // still held: asked again
    EXPECT_NE(std::string::npos, busy.text.find(p.app + "\\JovTest.exe\r\nis in use by another program")) << busy.text;
    for (int wait = 0; wait < 1000 && !findWindowOf(u.process.dwProcessId, "#32770"); wait++) Sleep(20);
    held.release();
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDRETRY, &again));
    EXPECT_EQ(busy.text, again.text);
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &report));
    EXPECT_EQ(0, finish(u));
    EXPECT_FALSE(exists(p.app));
    EXPECT_FALSE(valueExists(uninstallBase + p.entry, "InstallLogSHA256", HKEY_LOCAL_MACHINE));

    p.writeLog(smallProduct(p));
    HeldFile heldAgain(p.app + "\\JovTest.exe");
    Uninstaller cancelled = start("\"" + p.log + "\"");
    ASSERT_TRUE(answerBox(cancelled.process.dwProcessId, IDYES, &question));
    ASSERT_TRUE(answerBox(cancelled.process.dwProcessId, IDCANCEL, &busy));
    ASSERT_TRUE(answerBox(cancelled.process.dwProcessId, IDOK, &report));
    EXPECT_EQ(1, finish(cancelled));
    EXPECT_NE(std::string::npos, report.text.find("stays in the list of installed programs")) << report.text;
    EXPECT_TRUE(exists(p.app + "\\JovTest.exe"));
    EXPECT_TRUE(exists(p.log));
    EXPECT_EQ((std::vector<std::string>{"CD=" + p.app, "WF=" + p.app + "\\JovTest.exe"}), logRecordsOf(p.log));
    EXPECT_EQ(hexDigest(readFile(p.log)), stringValue(uninstallBase + p.entry, "InstallLogSHA256"));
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
        EXPECT_NE(std::string::npos, box.text.find("Usage: JOV_UI.EXE [/quiet] [/LOG=file] \"install log\"")) << box.text;
    }
    // After /quiet nobody may be there to click: the mistake is only the exit code.
    Uninstaller quiet = start("/quiet /quiet x.jsi");
    EXPECT_EQ(2, finish(quiet));
}

// A user who may write the product's folder could put a folder link in it and name a
// file behind the link in the log, or make a file of the product a link itself.
// with_folder_link.sh makes such links in the prefix before it runs these tests;
// without them the tests have nothing to check.
const std::string linksBase = std::string(testRoot) + "\\links";

TEST(UninstallerLinks, LinksInTheProductsFolderAreNotFollowed) {
    const std::string app = linksBase + "\\Jov Test", link = app + "\\Data", victim = linksBase + "\\Victim\\victim.txt";
    DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no folder link at " << link;
    writeFile(victim, "not the product's");
    writeFile(app + "\\JovTest.exe", "program");
    std::string log = app + "\\JovTest.jsi";
    std::string bytes = scrambled(logText({{"CD", app, "c"}, {"WF", app + "\\JovTest.exe", "c"},
                                           {"WF", link + "\\victim.txt", "c"}, {"WF", app + "\\linked.txt", "c"}},
                                          "Jov Test", "2.0.1"));
    writeFile(log, bytes);
    registerLog("JovUninstallTest links", log, bytes);
    Uninstaller u = start("\"" + log + "\"");
    SeenBox question, report;
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDYES, &question));
    ASSERT_TRUE(answerBox(u.process.dwProcessId, IDOK, &report));
    EXPECT_EQ(1, finish(u));
    EXPECT_TRUE(exists(victim));
    EXPECT_FALSE(exists(app + "\\JovTest.exe"));
    EXPECT_FALSE(exists(log));
    for (const std::string& refused : {link + "\\victim.txt", app + "\\linked.txt"})
        EXPECT_NE(std::string::npos, report.text.find(refused + "\r\n    left alone: ")) << report.text;
    removeTree(linksBase);
    deleteKeyTree(uninstallBase + "JovUninstallTest links", HKEY_LOCAL_MACHINE);
}

// A user who may write the product's folder may also put a folder link into it, on the
// way to files that the killed install's journal names: undoing it leaves them alone.
TEST(UninstallerLinks, AKilledInstallsJournalIsNotFollowedThroughALink) {
    const std::string app = linksBase + "\\Jov Test", link = app + "\\Data", victim = linksBase + "\\Victim\\victim.txt";
    DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no folder link at " << link;
    writeFile(victim, "not the product's");
    writeFile(app + "\\big.bin", "the first megabytes");
    const std::string entry = "JovUninstallTest links journal", log = app + "\\JovTest.jsi";
    const std::string command = "\"C:\\windows\\JOV_UI.EXE\" \"" + log + "\"";
    setValue(uninstallBase + entry, "UninstallString", command.c_str(), HKEY_LOCAL_MACHINE);
    writeFile(journalOf(entry), "F\t" + link + "\\victim.txt\r\nF\t" + app + "\\big.bin\r\n");
    EXPECT_EQ(0, runQuiet(log));
    EXPECT_TRUE(exists(victim));
    EXPECT_FALSE(exists(app + "\\big.bin"));
    removeTree(linksBase);
    deleteKeyTree(uninstallBase + entry, HKEY_LOCAL_MACHINE);
}

// with_swapping_link.sh swaps the product's Data folder for a link to a folder outside
// and back, over and over, while "swap.on" exists. Whatever moment the swap hits, the
// files outside stay.
TEST(UninstallerLinks, AFolderSwappedForALinkDuringRemovalLeadsNowhereOutside) {
    const std::string base = std::string(testRoot) + "\\race", app = base + "\\Jov Test", data = app + "\\Data";
    const std::string on = base + "\\swap.on", idle = base + "\\idle", log = app + "\\JovTest.jsi";
    if (!exists(base + "\\swapper")) GTEST_SKIP() << "no swapper running for " << base;
    enum { FILES = 40, RUNS = 12 };
    auto name = [](int i) { return "\\f" + std::to_string(i) + ".dll"; };
    makeFolder(base + "\\Victim");
    for (int i = 0; i < FILES; i++) writeFile(base + "\\Victim" + name(i), "victim");
    int removedSome = 0;
    for (int run = 0; run < RUNS; run++) {
        SCOPED_TRACE(run);
        DeleteFileA(on.c_str());
        for (int wait = 0; wait < 500 && !exists(idle); wait++) Sleep(10);
        ASSERT_TRUE(exists(idle)) << "the swapper does not pause";
        makeFolder(app);
        makeFolder(data);
        std::vector<FixtureRecord> records = {{"CD", app, "c"}, {"CD", data, "c"}};
        for (int i = 0; i < FILES; i++) {
            writeFile(data + name(i), "product");
            records.push_back({"WF", data + name(i), "c"});
        }
        std::string bytes = scrambled(logText(records, "Jov Test", "2.0.1"));
        writeFile(log, bytes);
        registerLog("JovUninstallTest race", log, bytes);
        writeFile(on, "");
        int code = runQuiet(log);
        EXPECT_TRUE(code == 0 || code == 1) << code;
        removedSome += code == 0 || !exists(data + name(0));
        for (int i = 0; i < FILES; i++) ASSERT_TRUE(exists(base + "\\Victim" + name(i))) << name(i);
    }
    DeleteFileA(on.c_str());
    printf("%d of %d runs removed product files while the folder was being swapped\n", removedSome, RUNS);
    deleteKeyTree(uninstallBase + "JovUninstallTest race", HKEY_LOCAL_MACHINE);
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
