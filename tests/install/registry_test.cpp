/*
 * Runs the engine's registry writers and the product registration against the real registry, then
 * compares both the stored values and the log lines they leave. In the log, CK stands for a key,
 * WU for a key's default value and WV for a named value, followed by "c" for created, "e" for an
 * existing key or "o" for an overwritten value. Both fixtures reset the engine and delete their
 * keys before a test, because those letters depend on what is there already. Some tests write
 * below HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and the Windows folder, so they need the rights for
 * that.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include "engine_support.h"
#include "install/engine_flags.h"
#include "install/register_product.h"
#include "install/registry_paths.h"
#include "install/run_journal.h"
#include "app/page_protocol.h"

namespace {

// The key without its root, for the Windows calls; P below is the same key with the prefix that
// the engine's functions expect.
const std::string TEST_KEY = "Software\\JovEngineTest";
const std::string P = "HKCU\\" + TEST_KEY;

struct Registry : ::testing::Test {
    void SetUp() override {
        resetEngine(scratchFolder("registry"));
        deleteRegTree(HKEY_CURRENT_USER, TEST_KEY);
    }
    void TearDown() override { deleteRegTree(HKEY_CURRENT_USER, TEST_KEY); }
};

// Creating a path logs each new level, but of the existing ones only the last: "HKCU\Software"
// never shows up, while a second walk to "A\B" gives a single CK with "e". The default value and
// the named value are each written twice, so that both "c" and "o" appear.
TEST_F(Registry, KeyLevelsAndValuesAreRecordedAsCreatedOrExisting) {
    EXPECT_EQ(0, createKeyPath((P + "\\A\\B").c_str(), nullptr, 0));
    EXPECT_EQ(0, setKeyValue((P + "\\A\\B\\Name").c_str(), "one", 0));  // key just walked: no CK
    EXPECT_EQ(0, createKeyPath((P + "\\A\\B").c_str(), "default", 0));
    // Forgets the key walked last, so the next setKeyValue has to walk the path again and logs a
    // CK line before its WV. Without this the line would be missing, as after the first
    // setKeyValue above.
    setup.lastKeyPath[0] = '\0';
    EXPECT_EQ(0, setKeyValue((P + "\\A\\B\\Name").c_str(), "two", 0));
    EXPECT_EQ(0, createKeyPath((P + "\\A\\B").c_str(), "again", 0));
    std::vector<std::string> expected = {
        "CK=\"" + P + "\",\"c\"",
        "CK=\"" + P + "\\A\",\"c\"",
        "CK=\"" + P + "\\A\\B\",\"c\"",
        "WV=\"" + P + "\\A\\B\\Name\",\"c\"",
        "CK=\"" + P + "\\A\\B\",\"e\"",
        "WU=\"" + P + "\\A\\B\",\"c\"",
        "CK=\"" + P + "\\A\\B\",\"e\"",
        "WV=\"" + P + "\\A\\B\\Name\",\"o\"",
        "CK=\"" + P + "\\A\\B\",\"e\"",
        "WU=\"" + P + "\\A\\B\",\"o\"",
    };
    EXPECT_EQ(expected, logLines());
    EXPECT_EQ("two", readRegValue(HKEY_CURRENT_USER, TEST_KEY + "\\A\\B", "Name").data);
    EXPECT_EQ("again", readRegValue(HKEY_CURRENT_USER, TEST_KEY + "\\A\\B", nullptr).data);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), readRegValue(HKEY_CURRENT_USER, TEST_KEY + "\\A\\B", "Name").type);
}

// With KeepExisting a value that is there is left alone and logged as FEU (default value) or FEV
// (named value), and the call still returns 0. A value that is missing is written as usual.
TEST_F(Registry, KeepExistingLeavesValuesAndSaysSo) {
    // NoLog keeps this preparation out of the log, so the expected lines are those of the second
    // round alone.
    ASSERT_EQ(0, createKeyPath((P + "\\K").c_str(), "first", NoLog));
    ASSERT_EQ(0, setKeyValue((P + "\\K\\V").c_str(), "first", NoLog));
    EXPECT_EQ(0, createKeyPath((P + "\\K").c_str(), "second", KeepExisting));
    EXPECT_EQ(0, setKeyValue((P + "\\K\\V").c_str(), "second", KeepExisting));
    EXPECT_EQ(0, setKeyValue((P + "\\K\\New").c_str(), "made", KeepExisting));
    std::vector<std::string> expected = {
        "CK=\"" + P + "\\K\",\"e\"",
        "FEU=\"" + P + "\\K\"",
        "FEV=\"" + P + "\\K\\V\"",
        "WV=\"" + P + "\\K\\New\",\"c\"",
    };
    EXPECT_EQ(expected, logLines());
    EXPECT_EQ("first", readRegValue(HKEY_CURRENT_USER, TEST_KEY + "\\K", nullptr).data);
    EXPECT_EQ("first", readRegValue(HKEY_CURRENT_USER, TEST_KEY + "\\K", "V").data);
}

// The root prefix is accepted in any case and is logged as the caller wrote it, not in capitals.
TEST_F(Registry, PrefixCaseAndOneCharacterLevels) {
    EXPECT_EQ(0, createKeyPath(("hkcu\\" + TEST_KEY + "\\Z").c_str(), nullptr, 0));
    EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, TEST_KEY + "\\Z"));
    EXPECT_EQ("CK=\"hkcu\\" + TEST_KEY + "\\Z\",\"c\"", logLines().back());
}

// A path needs a known root, a backslash and something behind it. The two long cases differ only
// in their last part, once as a key name and once as a value name; registry key names end at 255
// characters, and 300 must be refused for both.
TEST_F(Registry, BadPathsFail) {
    const struct {
        std::string path;
        bool isValue;
    } cases[] = {
        {"HKXX\\Software\\JovEngineTest", false},
        {"HKCU", false},
        {"HKPD\\JovEngineTest", false},
        {"NoBackslashAtAll", true},
        {"HKCU\\" + TEST_KEY + "\\" + std::string(300, 'k'), false},
        {"HKCU\\" + TEST_KEY + "\\" + std::string(300, 'v'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(1, c.isValue ? setKeyValue(c.path.c_str(), "x", 0) : createKeyPath(c.path.c_str(), nullptr, 0));
    }
    // The prefix counts only with its backslash: "HKLM" alone gives no root, while "HKDD\" is
    // enough even with nothing after it.
    EXPECT_FALSE(rootKeyFromPrefix("HKLM"));
    EXPECT_EQ(HKEY_LOCAL_MACHINE, rootKeyFromPrefix("hklm\\x"));
    EXPECT_EQ(HKEY_DYN_DATA, rootKeyFromPrefix("HKDD\\"));
}

// A rollback takes back every key the run made, those right below a root too, and
// says what it could not take back.
TEST_F(Registry, RollbackRemovesTheRunsKeysAndNamesWhatStays) {
    const std::string top = "JovRollbackTest";  // right below HKCR
    // The two cases differ in one foreign value, which decides whether the top key may be deleted.
    const struct {
        const char* what;
        bool otherValue;  // another program puts a value into the run's top key meanwhile
        uint32_t stays;
    } cases[] = {
        {"nothing else came in", false, 0},
        {"another program's value keeps the key", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deleteRegTree(HKEY_CLASSES_ROOT, top);
        resetEngine(scratchFolder("registry"));
        // The journal is started before the first change, so that both the keys below HKCR and
        // those below HKCU belong to the run that is rolled back.
        ASSERT_EQ(0, startRunJournal());
        // None of the four levels exists yet, so all of them are the run's own, from the top key
        // down to "command".
        ASSERT_EQ(0, createKeyPath(("HKCR\\" + top + "\\shell\\open\\command").c_str(), "x.exe", 0));
        ASSERT_EQ(0, setKeyValue(("HKCU\\" + TEST_KEY + "\\A\\Name").c_str(), "one", 0));
        if (c.otherValue) {
            HKEY key;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, top.c_str(), 0, KEY_SET_VALUE, &key));
            // Written straight through the Windows call, so neither the engine's log nor its
            // journal knows of it. The 2 bytes are the letter and its terminating zero.
            RegSetValueExA(key, "Other", 0, REG_SZ, reinterpret_cast<const BYTE*>("o"), 2);
            RegCloseKey(key);
        }
        UndoLeftovers left;
        rollbackRun(&left);
        // One key stays when the foreign value is there, and left.first names it with its root
        // prefix. With nothing left the count is 0 and the text empty.
        EXPECT_EQ(c.stays, left.count);
        EXPECT_EQ(c.stays ? "HKCR\\" + top : "", std::string(left.first));
        EXPECT_EQ(c.otherValue, regKeyExists(HKEY_CLASSES_ROOT, top));
        // A top key that has to stay does not hold back the rest: the levels below it go, and so
        // does the branch under HKCU.
        EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, top + "\\shell"));
        EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, TEST_KEY));
    }
    // The second case leaves the top key behind on purpose, and the fixture's TearDown clears only
    // the HKCU key.
    deleteRegTree(HKEY_CLASSES_ROOT, top);
}

// Kept in the order in which registerProduct logs them, since the tests append them to the
// expected lines in this order.
const char* const programsListValues[] = {"DisplayVersion",       "Publisher",     "DisplayIcon", "InstallLocation",
                                          "InstallDate",          "URLInfoAbout",  "QuietUninstallString",
                                          "EstimatedSize",        "NoModify",      "NoRepair"};

// Sets up a product with its version, main program and log path, on a machine that knows nothing
// of it. The cleanup happens in SetUp, so what a test registered stays until the next one starts.
// A new key written by registerProduct has to be deleted here too, or its first line would say "e"
// instead of "c".
struct RegisterProduct : ::testing::Test {
    const std::string product = "Software\\Jov Test Company\\Jov Test Product";
    const std::string appPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\JovMain.exe";
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Jov Test Product";
    std::string folder;
    void SetUp() override {
        // A failed ASSERT here makes the test framework skip the test body, so no test goes on
        // without the archive.
        ASSERT_EQ(0, loadTestArchive("engine.jsa"));
        folder = scratchFolder("register");
        resetEngine(folder);
        strcpy(setup.companyName, "Jov Test Company");
        strcpy(setup.productName, "Jov Test Product");
        strcpy(setup.versionText, "1.2.3");
        strcpy(setup.mainExe, "Bin\\JovMain.exe");
        setup.webSite[0] = '\0';
        // installFolder ends in a backslash, hence no separator before "Bin".
        snprintf(setup.installLogPath, sizeof setup.installLogPath, "%sBin\\JovMain.jsi", setup.installFolder);
        // Deletes from the company level down, so that the company, product and version keys are
        // all logged as created.
        deleteRegTree(HKEY_LOCAL_MACHINE, "Software\\Jov Test Company");
        deleteRegTree(HKEY_LOCAL_MACHINE, appPath);
        deleteRegTree(HKEY_LOCAL_MACHINE, uninstall);
        // Without this a copy from an earlier test could pass for one that registerProduct has
        // just placed.
        DeleteFileA("C:\\windows\\JOV_UI.EXE");
    }
};

// The first registration creates everything. The second finds the same keys, so each path gives
// one CK with "e", without its parent levels, and each value is logged with "o".
TEST_F(RegisterProduct, FirstAndSecondRegistration) {
    EXPECT_EQ(ANSWER_DONE, registerProduct(0, 4));
    std::string main = std::string(setup.installFolder) + "Bin\\JovMain.exe";
    std::string L = "HKLM\\";
    std::vector<std::string> first = {
        "CK=\"HKLM\\Software\\Jov Test Company\",\"c\"",
        "CK=\"HKLM\\" + product + "\",\"c\"",
        "CK=\"HKLM\\" + product + "\\1.2.3\",\"c\"",
        "CK=\"" + L + appPath + "\",\"c\"",
        "WU=\"" + L + appPath + "\",\"c\"",
        "WV=\"" + L + appPath + "\\path\",\"c\"",
        "CK=\"" + L + uninstall + "\",\"c\"",
        "WV=\"" + L + uninstall + "\\DisplayName\",\"c\"",
        "WV=\"" + L + uninstall + "\\UninstallString\",\"c\"",
    };
    // No web site: no URLInfoAbout.
    for (const char* name : programsListValues)
        if (strcmp(name, "URLInfoAbout")) first.push_back("WV=\"" + L + uninstall + "\\" + name + "\",\"c\"");
    EXPECT_EQ(first, logLines());
    EXPECT_EQ(main, readRegValue(HKEY_LOCAL_MACHINE, appPath, nullptr).data);
    // The "path" value is the main program's folder without a closing backslash.
    EXPECT_EQ(std::string(setup.installFolder) + "Bin", readRegValue(HKEY_LOCAL_MACHINE, appPath, "path").data);
    EXPECT_EQ("Jov Test Product 1.2.3", readRegValue(HKEY_LOCAL_MACHINE, uninstall, "DisplayName").data);
    EXPECT_EQ("\"C:\\windows\\JOV_UI.EXE\" \"" + std::string(setup.installLogPath) + "\"",
              readRegValue(HKEY_LOCAL_MACHINE, uninstall, "UninstallString").data);
    EXPECT_TRUE(regKeyExists(HKEY_LOCAL_MACHINE, product + "\\1.2.3"));
    EXPECT_EQ(2048u, readFileText("C:\\windows\\JOV_UI.EXE").size());

    // Empties the log but leaves the product's names in setup, so the second run registers the
    // same product again.
    resetEngine(folder);
    // A different log path makes it visible that the second registration rewrites UninstallString.
    strcpy(setup.installLogPath, "C:\\Other\\JovMain.jsi");
    EXPECT_EQ(ANSWER_DONE, registerProduct(0, 4));
    std::vector<std::string> second = {
        "CK=\"HKLM\\" + product + "\\1.2.3\",\"e\"",
        "CK=\"" + L + appPath + "\",\"e\"",
        "WU=\"" + L + appPath + "\",\"o\"",
        "WV=\"" + L + appPath + "\\path\",\"o\"",
        "CK=\"" + L + uninstall + "\",\"e\"",
        "WV=\"" + L + uninstall + "\\DisplayName\",\"o\"",
        "WV=\"" + L + uninstall + "\\UninstallString\",\"o\"",
    };
    for (const char* name : programsListValues)
        if (strcmp(name, "URLInfoAbout")) second.push_back("WV=\"" + L + uninstall + "\\" + name + "\",\"o\"");
    EXPECT_EQ(second, logLines());
    EXPECT_EQ("\"C:\\windows\\JOV_UI.EXE\" \"C:\\Other\\JovMain.jsi\"",
              readRegValue(HKEY_LOCAL_MACHINE, uninstall, "UninstallString").data);
}

// Windows' Programs list reads each value with the type it expects: texts as REG_SZ,
// the size and the two switches as REG_DWORD.
TEST_F(RegisterProduct, ProgramsListValuesHaveTheirTypes) {
    strcpy(setup.webSite, "http://www.jovtest.example/");
    EXPECT_EQ(ANSWER_DONE, registerProduct(0, 4));
    std::string bin = std::string(setup.installFolder) + "Bin";
    // EstimatedSize counts in units of 1024 bytes: 11753 bytes are about 11.5 of them, and 12 is
    // expected, stored lowest byte first as 0c 00 00 00. The explicit length of 4 keeps the zero
    // bytes, at which a plain literal would end.
    const struct {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"DisplayVersion", REG_SZ, "1.2.3"},
        {"Publisher", REG_SZ, "Jov Test Company"},
        {"DisplayIcon", REG_SZ, bin + "\\JovMain.exe"},
        // The folder, without the backslash that the installation folder ends with.
        {"InstallLocation", REG_SZ, std::string(setup.installFolder, strlen(setup.installFolder) - 1)},
        {"URLInfoAbout", REG_SZ, "http://www.jovtest.example/"},
        {"QuietUninstallString", REG_SZ, "\"C:\\windows\\JOV_UI.EXE\" /quiet \"" + bin + "\\JovMain.jsi\""},
        // The files of stages 10 and 11 hold 11753 bytes.
        {"EstimatedSize", REG_DWORD, std::string("\x0c\0\0\0", 4)},
        {"NoModify", REG_DWORD, std::string("\x01\0\0\0", 4)},
        {"NoRepair", REG_DWORD, std::string("\x01\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegValue value = readRegValue(HKEY_LOCAL_MACHINE, uninstall, c.name);
        EXPECT_EQ(c.type, value.type);
        EXPECT_EQ(c.data, value.data);
    }
    // The counterpart to the registration without a web site, where this line must not appear.
    std::vector<std::string> log = logLines();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "WV=\"HKLM\\" + uninstall + "\\URLInfoAbout\",\"c\""));
}

// The install date is the local day, as the Programs list reads it; a web site without
// a scheme is opened as http.
TEST_F(RegisterProduct, InstallDateIsTodayAndABareWebSiteGetsItsScheme) {
    // Gives eight digits, year, month and day, with zeros filled in: the fifth of March ends in
    // 0305.
    auto today = [] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char date[16];
        snprintf(date, sizeof date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
        return std::string(date);
    };
    strcpy(setup.webSite, "www.jovtest.example");
    // Taken before the call, so that a run across midnight may match either day.
    std::string before = today();
    EXPECT_EQ(ANSWER_DONE, registerProduct(0, 4));
    RegValue date = readRegValue(HKEY_LOCAL_MACHINE, uninstall, "InstallDate");
    EXPECT_EQ(DWORD(REG_SZ), date.type);
    EXPECT_TRUE(date.data == before || date.data == today()) << date.data;  // the day may turn meanwhile
    EXPECT_EQ("http://www.jovtest.example", readRegValue(HKEY_LOCAL_MACHINE, uninstall, "URLInfoAbout").data);
}

TEST_F(RegisterProduct, MissingUninstallerFails) {
    // SetUp has deleted the copy in the Windows folder, so no earlier uninstaller is there to make
    // up for the one not found.
    setup.controlStage = 99;
    EXPECT_EQ(ANSWER_FAILED, registerProduct(0, 4));
}

TEST_F(RegisterProduct, OverlongNamesFailInsteadOfCutting) {
    // 250 characters behind the 52 of the Uninstall path make a key path of 302. memset writes no
    // terminating zero, so the next line adds it.
    memset(setup.productName, 'p', 250);
    setup.productName[250] = '\0';
    EXPECT_EQ(ANSWER_FAILED, registerProduct(0, 4));
}

}  // namespace
